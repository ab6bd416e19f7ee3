// Monitors, outputs and EDID through RandR.
#include "desktop/x11/displays/x11_displays.h"

#include <xcb/randr.h>

#include <algorithm>

#include "desktop/x11/connection/text_encoding.h"
#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/displays/edid.h"

namespace pivora {
namespace {

// Reads the monitors from the X server into DisplayFacts and reports when they should be read
// again. connectedDisplays() takes the work area first, passes it to monitors(), and falls back to
// the geometry of the root window when that gives no entry. Displays are not cached, so each call
// asks the server again. The constructor settles whether monitors can be requested and which event
// codes are RandR's; both fields keep their off values when a step fails. handle() reads no
// display itself: it schedules one call of the changed handler for a burst of events.
Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

// Sends both requests before waiting for either reply, so an output costs one round trip instead
// of two. A fact whose reply is missing keeps the value it had.
void addOutputFacts(xcb_connection_t* connection, xcb_atom_t edidAtom, xcb_randr_output_t output, DisplayFacts& facts) {
    const auto infoCookie = xcb_randr_get_output_info(connection, output, XCB_CURRENT_TIME);
    // EDID base block: 128 bytes, 32 longs; extension blocks are not needed.
    const auto edidCookie =
        xcb_randr_get_output_property(connection, output, edidAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 32, 0, 0);
    Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(connection, infoCookie, nullptr));
    Reply<xcb_randr_get_output_property_reply_t> edid(
        xcb_randr_get_output_property_reply(connection, edidCookie, nullptr));
    if (info) {
        // The name in the reply is counted, not null-terminated, so the view needs the length from
        // the reply.
        facts.outputName =
            sanitizeUtf8(std::string_view(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                          std::size_t(xcb_randr_get_output_info_name_length(info.get()))));
    }
    // A property the output does not have still gets a reply, with format 0, so the format test
    // covers it as well as data that is not bytes.
    if (!edid || edid->format != 8) return;
    const auto parsed = parseEdid(std::span(xcb_randr_get_output_property_data(edid.get()),
                                            std::size_t(xcb_randr_get_output_property_data_length(edid.get()))));
    // The output name set above stays even when the EDID is too short or has the wrong header.
    if (!parsed) return;
    facts.edidVendor = parsed->vendor;
    facts.edidModel = parsed->model;
    facts.edidSerial = parsed->serial;
    facts.productName = parsed->productName;
}

}  // namespace

X11Displays::X11Displays(X11Connection& connection) : connection_(connection) {
    // Registered before the early returns below, so root and work area events are still handled
    // when RandR is absent. The lambda holds this object's address, which must stay valid while
    // the connection can call it.
    connection_.addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
    xcb_connection_t* c = connection_.raw();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    // The extension data belongs to the connection's cache and must not be freed, hence a plain
    // pointer and no Reply.
    if (!extension || !extension->present) return;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // The server answers with the version it will speak, which may be below the 1.5 asked for: 1.4
    // gives false, 1.5 and 2.0 give true.
    monitorsSupported_ = version && (version->major_version > 1 || version->minor_version >= 5);
    // The events arrive on the event thread's connection, which must announce its own version.
    xcb_connection_t* events = connection_.eventsRaw();
    const xcb_query_extension_reply_t* eventsExtension = xcb_get_extension_data(events, &xcb_randr_id);
    Reply<xcb_randr_query_version_reply_t> eventsVersion(
        xcb_randr_query_version_reply(events, xcb_randr_query_version(events, 1, 5), nullptr));
    if (!eventsExtension || !eventsExtension->present || !eventsVersion) return;
    // Outputs and CRTCs switched on or off, resized or moved come as RandR's notifies; a
    // monitor set or deleted by a client (RandR 1.5) only as a ConfigureNotify of root.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        events, xcb_randr_select_input_checked(events, connection_.root(),
                                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                                   XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE)));
    if (error) return;
    // Set last, once the server has accepted the selection. Until then the base is 0 and handle()
    // matches no RandR event.
    randrEventBase_ = eventsExtension->first_event;
}

void X11Displays::handle(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by a client with SendEvent; without the mask such an event
    // would match no code.
    const std::uint8_t type = event.response_type & 0x7F;
    const bool rootConfigured =
        type == XCB_CONFIGURE_NOTIFY &&
        reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == connection_.root();
    // A panel that comes, goes or changes size changes only the work area, and the window
    // manager may write it some time after a monitor change.
    const bool workAreaChanged = type == XCB_PROPERTY_NOTIFY && [&] {
        // The cast holds because the lambda runs only after the type test before it has passed.
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return notify.window == connection_.root() && notify.atom == connection_.atoms().netWorkarea;
    }();
    // The test for 0 is needed: the two offsets are 0 and 1, so with no base they would match
    // types 0 and 1, which are no RandR events. With a base of 89 the codes are 89 and 90.
    const bool randrNotified = randrEventBase_ != 0 && (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                                        type == randrEventBase_ + XCB_RANDR_NOTIFY);
    if (!rootConfigured && !workAreaChanged && !randrNotified) return;
    // One change brings a burst of these: one report once the handlers have seen it all.
    if (reportPending_) return;
    reportPending_ = true;
    // The flag is cleared before the handler is called, so a change noticed from then on can
    // schedule another report instead of being dropped.
    connection_.atThisMoment([this] {
        reportPending_ = false;
        changed_();
    });
}

// Gives an empty rectangle when the work area is not known; callers then use the whole frame.
Rect X11Displays::workArea() {
    xcb_connection_t* c = connection_.raw();
    const X11Atoms& atoms = connection_.atoms();
    PropertyRequest current(c, connection_.root(), atoms.netCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    PropertyRequest areas(c, connection_.root(), atoms.netWorkarea, XCB_ATOM_CARDINAL);
    const auto desktop = current.values32();
    const auto values = areas.values32();
    // EWMH 3.7: x, y, width, height for each desktop.
    const std::size_t index = desktop && !desktop->empty() ? (*desktop)[0] : 0;
    // Desktop 2 needs 12 values and uses those at 8 to 11. A shorter list has no entry for the
    // current desktop.
    if (!values || values->size() < (index + 1) * 4) return {};
    const auto* area = values->data() + index * 4;
    // The property's values are unsigned, but an origin may be negative: 0xFFFFFFF6 must become
    // -10, not 4294967286.
    return {double(std::int32_t(area[0])), double(std::int32_t(area[1])), double(area[2]), double(area[3])};
}

std::vector<DisplayFacts> X11Displays::connectedDisplays() {
    const Rect desktopArea = workArea();
    // The work area spans the whole desktop, so one reading serves every monitor.
    std::vector<DisplayFacts> displays = monitorsSupported_ ? monitors(desktopArea) : std::vector<DisplayFacts>{};
    if (!displays.empty()) return displays;
    if (std::optional<DisplayFacts> screen = rootScreen(desktopArea)) {
        screen->source = monitorsSupported_ ? "the root screen with the work area (RandR reports no monitor)"
                                            : "the root screen with the work area (the X server has no RandR 1.5)";
        displays.push_back(std::move(*screen));
    }
    return displays;
}

std::vector<DisplayFacts> X11Displays::monitors(const Rect& desktopArea) {
    std::vector<DisplayFacts> displays;
    xcb_connection_t* c = connection_.raw();
    // The last argument asks for active monitors alone.
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection_.root(), 1), nullptr));
    if (!monitors) return displays;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        // Points into the reply, so it is valid only while `monitors` lives; what is kept is
        // copied into facts.
        const xcb_randr_monitor_info_t& monitor = *it.data;
        DisplayFacts facts;
        facts.number = monitor.name;
        facts.monitorName = sanitizeUtf8(atomName(c, monitor.name));
        facts.frame = {double(monitor.x), double(monitor.y), double(monitor.width), double(monitor.height)};
        // With a frame of 1920x1080 at (1920, 0) and a desktop area of 3840x1048 at (0, 32), the
        // result is 1920x1048 at (1920, 32).
        facts.workArea = desktopArea.isEmpty() ? facts.frame : intersection(facts.frame, desktopArea);
        facts.pixelSize = {double(monitor.width), double(monitor.height)};
        facts.primary = monitor.primary != 0;
        facts.source = "RandR 1.5 monitors";
        if (xcb_randr_monitor_info_outputs_length(&monitor) > 0) {
            // A monitor may be made of several outputs; the first one gives the name and the EDID.
            addOutputFacts(c, connection_.atoms().edid, xcb_randr_monitor_info_outputs(&monitor)[0], facts);
        }
        displays.push_back(facts);
    }
    return displays;
}

std::optional<DisplayFacts> X11Displays::rootScreen(const Rect& desktopArea) {
    xcb_connection_t* c = connection_.raw();
    Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, connection_.root()), nullptr));
    if (!root || root->width == 0 || root->height == 0) return std::nullopt;
    DisplayFacts facts;
    // The root window stays the same for the connection, as a monitor's name atom does.
    facts.number = connection_.root();
    // Gives the whole screen an identifier that stays the same across launches.
    facts.monitorName = "screen";
    // Root is the origin of the coordinates the monitors use as well, so its frame starts at (0,
    // 0).
    facts.frame = {0, 0, double(root->width), double(root->height)};
    facts.workArea = desktopArea.isEmpty() ? facts.frame : intersection(facts.frame, desktopArea);
    facts.pixelSize = facts.frame.size();
    facts.primary = true;
    return facts;
}

}  // namespace pivora

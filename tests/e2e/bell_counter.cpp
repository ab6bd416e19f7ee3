// XKB bell notices, counted.
#include "bell_counter.h"

#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/xkb_include.h"

namespace pivora {

BellCounter::BellCounter() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    const Reply<xcb_xkb_use_extension_reply_t> used(xcb_xkb_use_extension_reply(
        connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!used || !used->supported) return;
    // A core Bell request is noticed as an XKB bell too.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_xkb_select_events_checked(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY,
                                                   0, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr)));
    if (!error) firstEvent_ = xkb->first_event;
}

BellCounter::~BellCounter() { xcb_disconnect(connection_); }

int BellCounter::rung() {
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        // Every XKB event shares the extension's code and names its kind in the second byte.
        const auto* notice = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event.get());
        if ((event->response_type & 0x7F) == firstEvent_ && notice->xkbType == XCB_XKB_BELL_NOTIFY) ++rung_;
    }
    return rung_;
}

}  // namespace pivora

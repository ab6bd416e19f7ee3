// Following the tray host and its colours.
#include "desktop/x11/own-windows/x11_tray_colors.h"

#include <algorithm>
#include <vector>

#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_property.h"

namespace pivora {
namespace {

std::uint8_t eightBits(std::uint32_t sixteen) {
    return static_cast<std::uint8_t>((std::min<std::uint32_t>(sixteen, 0xffff) * 255 + 0x7fff) / 0xffff);
}

}  // namespace

X11TrayColors::X11TrayColors(X11Connection& connection)
    : connection_(connection), selection_(connection, "_NET_SYSTEM_TRAY_S") {
    follow(selection_.owner());
    connection.addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
}

std::optional<TrayColor> X11TrayColors::foreground() {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void X11TrayColors::onEvent(const xcb_generic_event_t& event) {
    if (const std::optional<xcb_window_t> owner = selection_.ownerChange(event)) {
        follow(*owner);
        return;
    }
    if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.window == owner_ && notify.atom == connection_.atoms().netSystemTrayColors) readColors();
}

void X11TrayColors::follow(xcb_window_t owner) {
    owner_ = owner;
    if (owner != XCB_WINDOW_NONE) {
        // The mask every part of the backend selects on a foreign window: the selection is
        // one per window and client, so a different one would replace theirs.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_.eventsRaw(), owner, XCB_CW_EVENT_MASK, &mask);
    }
    // Read after the selection, so that a change in between comes as an event.
    readColors();
}

void X11TrayColors::readColors() {
    std::optional<TrayColor> color;
    if (owner_ != XCB_WINDOW_NONE) {
        const std::optional<std::vector<std::uint32_t>> values =
            PropertyRequest(connection_.eventsRaw(), owner_, connection_.atoms().netSystemTrayColors, XCB_ATOM_CARDINAL,
                            12)
                .values32();
        if (values && values->size() >= 3) {
            color = TrayColor{eightBits((*values)[0]), eightBits((*values)[1]), eightBits((*values)[2])};
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (color == foreground_) return;
        foreground_ = color;
    }
    changed_();
}

}  // namespace pivora

// The tray host's colours for symbolic icons on X11, followed from the owner of the
// _NET_SYSTEM_TRAY_S<screen> selection and its _NET_SYSTEM_TRAY_COLORS property.
#pragma once

#include <xcb/xcb.h>

#include <mutex>
#include <optional>

#include "desktop/handler_slot.h"
#include "desktop/tray_colors.h"
#include "desktop/x11/connection/x11_screen_selection.h"

namespace pivora {

class X11Connection;

class X11TrayColors final : public TrayColors {
public:
    // Adds its event handler to `connection` and reads the colours of the tray host that
    // runs now; construct before the events start.
    explicit X11TrayColors(X11Connection& connection);

    // The first of the property's four colours (foreground, error, warning, success), each
    // three CARDINALs from 0 to 0xffff; nothing when it is unset, shorter or of another type.
    std::optional<TrayColor> foreground() override;
    void setChangedHandler(std::function<void()> handler) override { changed_.set(std::move(handler)); }

private:
    // Event thread, after construction.
    void onEvent(const xcb_generic_event_t& event);
    // Watches the properties of `owner`, the selection's new owner, and reads its colours.
    void follow(xcb_window_t owner);
    // Reads the owner's colours and tells of a change.
    void readColors();

    X11Connection& connection_;
    const X11ScreenSelection selection_;
    xcb_window_t owner_ = XCB_WINDOW_NONE;  // the event thread's

    std::mutex mutex_;
    std::optional<TrayColor> foreground_;
    HandlerSlot<> changed_;
};

}  // namespace pivora

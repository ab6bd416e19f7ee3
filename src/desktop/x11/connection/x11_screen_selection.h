// A manager selection of our screen (ICCCM 2.8: a name ending in the screen number, such as
// WM_S0), whose changes of owner XFixes reports as events.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pivora {

class X11Connection;

class X11ScreenSelection {
public:
    // Interns `prefix` + the screen number and selects XFixes's owner events for it on the
    // event connection; construct before the events start. Without XFixes no change of
    // owner is seen.
    X11ScreenSelection(X11Connection& connection, const std::string& prefix);

    // XCB_ATOM_NONE when the name could not be interned.
    xcb_atom_t atom() const { return atom_; }
    // Whether changes of owner come as events.
    bool followed() const { return fixesEvent_ != 0; }

    // The owner now, asked on the event connection; XCB_WINDOW_NONE when nobody owns it.
    xcb_window_t owner() const;
    // When `event` tells that this selection changed hands, the new owner (XCB_WINDOW_NONE
    // when the owner let go, closed or its window went); nothing for any other event.
    std::optional<xcb_window_t> ownerChange(const xcb_generic_event_t& event) const;

private:
    xcb_connection_t* const events_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    std::uint8_t fixesEvent_ = 0;  // the first XFixes event code, 0 without XFixes
};

}  // namespace pivora

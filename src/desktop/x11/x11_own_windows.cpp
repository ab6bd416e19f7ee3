// The compositing-manager check.
#include "desktop/x11/x11_own_windows.h"

#include <cstdint>
#include <string>

#include "desktop/x11/x11_connection.h"
#include "desktop/x11/x11_reply.h"

namespace pivora {

X11OwnWindows::X11OwnWindows(X11Connection& connection) : connection_(connection) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(connection.screenNumber());
    xcb_connection_t* raw = connection.raw();
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        raw, xcb_intern_atom(raw, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (atom) selection_ = atom->atom;
}

bool X11OwnWindows::compositorRunning() {
    if (selection_ == XCB_ATOM_NONE) return false;
    xcb_connection_t* raw = connection_.raw();
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(raw, xcb_get_selection_owner(raw, selection_), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace pivora

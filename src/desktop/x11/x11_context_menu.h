// Closing the context menu a right-button press opened: found among the pop-up menus on
// screen by the process that owns the window the press went to.
#pragma once

#include <xcb/xcb.h>

#include "desktop/x11/x11_atoms.h"

namespace pivora {

// The deepest window under the pointer now (the one a press there is delivered to, unless
// a grab takes it); XCB_WINDOW_NONE over the bare root or when it cannot be read. One round
// trip per window level.
xcb_window_t windowUnderPointer(xcb_connection_t* connection, xcb_window_t root);

// When a viewable override-redirect window typed as a pop-up, drop-down or torn-off menu
// belongs to the process that owns `pressed`, sends an Escape press and release (XTEST)
// and returns true. Without the X-Resource extension no owner is known and nothing is sent:
// an Escape must never go to an application that happens to show some other menu.
bool closeMenuOf(xcb_connection_t* connection, xcb_window_t root, const X11Atoms& atoms, xcb_window_t pressed,
                 xcb_keycode_t escape);

}  // namespace pivora

// Closing the context menu a right-button press opened: found among the pop-up menus on
// screen by the process that owns the window the press went to.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>

#include "desktop/event_tap.h"

namespace pivora {

// What the tap keeps of the last right press for a wheel gesture that may follow it: the
// top-level window under the pointer and the pointer in root coordinates, as the press
// found them, and the key that types Escape.
struct ContextMenuTarget {
    xcb_window_t topLevel = XCB_WINDOW_NONE;  // none: no press yet, or over the bare root
    std::int16_t x = 0;
    std::int16_t y = 0;
    xcb_keycode_t escape = 0;  // 0: the keyboard has no Escape key
    friend bool operator==(const ContextMenuTarget&, const ContextMenuTarget&) = default;
};

// Closes the menu of the process a right press went to, waiting for the X server as long
// as that takes: never on the tap's thread.
using ContextMenuCloser = std::function<ContextMenuClosing(const ContextMenuTarget& target)>;

// The real one, on a connection of its own to `displayName` ($DISPLAY when empty), opened
// at the first call and again after it broke; calls from several threads take turns.
//
// When a viewable override-redirect window typed as a pop-up, drop-down or torn-off menu
// belongs to the process that owns the deepest window at the press, it sends an Escape
// press and release (XTEST). Without the X-Resource extension no owner is known and nothing
// is sent: an Escape must never go to an application that happens to show some other menu.
ContextMenuCloser x11ContextMenuCloser(std::string displayName);

}  // namespace pivora

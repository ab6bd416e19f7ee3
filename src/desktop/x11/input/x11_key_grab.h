// A shortcut's passive key grabs on root: one per lock state, held all together or not at all.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "desktop/hot_keys.h"

namespace pivora {

struct KeyGrab {
    xcb_keycode_t keycode = 0;
    std::uint16_t modifiers = 0;    // X modifier mask, without the lock keys
    std::uint16_t numLockMask = 0;  // the Num Lock bit the lock variants are made with

    friend bool operator==(const KeyGrab&, const KeyGrab&) = default;
};

// Grabs every lock variant with checked requests and waits for the answers. When any fails,
// the variants that succeeded are released again: registered, or heldByAnotherClient
// (BadAccess: a grab of another client overlaps), keyNotInTable (BadValue: the server has no
// such keycode) or notAvailable (the connection broke).
HotKeyResult grabKey(xcb_connection_t* connection, xcb_window_t root, const KeyGrab& grab);

// Releases every lock variant. A grab in progress (the key still held) lasts until the key
// is released: UngrabKey does not end an active grab.
void ungrabKey(xcb_connection_t* connection, xcb_window_t root, const KeyGrab& grab);

}  // namespace pivora

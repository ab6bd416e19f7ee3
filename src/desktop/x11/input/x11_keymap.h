// The core keyboard's keymap as the server has it: the X keycodes of the physical-key
// table's keys, the modifier bits Num Lock, Alt and Super set, and the symbols the keys type.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktop/x11/input/key_table.h"

namespace pivora {

class X11Keymap {
public:
    // Reads the keymap of the XKB keyboard `device` now; none when the server does not
    // give it.
    static std::optional<X11Keymap> read(xcb_connection_t* connection, xkb_context* context, std::int32_t device);

    // The key's X keycode: evdev code + 8 where the server's keycodes are evdev's, else the
    // keycode the keymap gives the key's XKB name. None when this keyboard lacks the key.
    std::optional<xcb_keycode_t> keycode(const PhysicalKey& key) const;
    // The physical key of an X keycode; none for a key the table lacks.
    std::optional<PhysicalKey> physicalKey(xcb_keycode_t keycode) const;
    // Whether the key is in the modifier mapping: it sets a modifier (or a lock) and types nothing.
    bool isModifierKey(xcb_keycode_t keycode) const { return modifierKeys_.test(keycode); }

    // The modifier bit a key with the Num_Lock symbol sets in the modifier mapping; 0 when
    // no key does.
    std::uint16_t numLockMask() const { return masks_.numLock; }
    // Likewise for Alt (Option) and Super (Command).
    std::uint16_t altMask() const { return masks_.alt; }
    std::uint16_t superMask() const { return masks_.super; }

    // The printable text of the key's first level in the layout the keyboard is in now, its
    // locked group included (a round trip for the state); none for a key that types no
    // printable text.
    std::optional<std::string> text(xcb_keycode_t keycode, xcb_connection_t* connection, std::int32_t device) const;

private:
    struct KeymapUnref {
        void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    };

    struct Masks {
        std::uint16_t numLock = 0;
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
    };

    X11Keymap(xkb_keymap* keymap, bool evdevKeycodes, Masks masks, std::bitset<256> modifierKeys);

    std::unique_ptr<xkb_keymap, KeymapUnref> keymap_;
    bool evdevKeycodes_;
    Masks masks_;
    std::bitset<256> modifierKeys_;
};

}  // namespace pivora

// The one fixed table of physical keys: the system's virtual key codes (macOS-style, by
// position) beside the Linux evdev code and the XKB key name of the same key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pivora {

struct PhysicalKey {
    std::uint32_t virtualKeyCode;
    // linux/input-event-codes.h; the X keycode is this + 8 where the server's keycodes are
    // evdev's (Xorg with evdev or libinput, Xvfb, Xwayland).
    std::uint16_t evdevCode;
    // The key's name in the XKB keycodes ("AC01"), which finds it on the other servers.
    std::string_view xkbName;
};

// Letters, digits, punctuation, F1 to F12, arrows, navigation, Space, Return, Tab, Delete
// (backspace), Forward Delete, Escape and the keypad; modifier and media keys are left out.
std::span<const PhysicalKey> physicalKeys();

// None when the table has no such key. By evdev code is the way back from an X key event
// (keycode − 8) to the virtual key code.
std::optional<PhysicalKey> physicalKeyOfVirtual(std::uint32_t virtualKeyCode);
std::optional<PhysicalKey> physicalKeyOfEvdev(std::uint16_t evdevCode);

}  // namespace pivora

// One recorded keyboard shortcut: a macOS-style virtual key code (positional, so it names
// the same physical key on every layout), a modifier mask in the hot-key form, and the text
// stored and logged for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/event_flags.h"
#include "desktop/hot_keys.h"

namespace pivora {

// The text a key types on the current keyboard layout without modifiers; none or empty
// when it types nothing.
using KeyText = std::function<std::optional<std::string>(std::uint32_t keyCode)>;

struct HotKeySpec {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;  // HotKeyModifier bits (desktop/hot_keys.h)
    std::string display;

    friend bool operator==(const HotKeySpec&, const HotKeySpec&) = default;

    // The hot-key mask of an event's modifiers; every other flag is ignored.
    static std::uint32_t carbonModifiers(EventFlags flags);

    // The shortcut's stored and logged text: the symbols of the held modifiers (⌃⌥⇧⌘, in
    // that order), then the key's fixed symbol or name for arrows, Space, Return, Tab, the
    // delete, navigation and function keys; else the key's text from `keyText` in upper
    // case; else "key 0x" and the key code in hexadecimal.
    static std::string describe(std::uint32_t keyCode, EventFlags flags, const KeyText& keyText);

    // The shortcut as the interface shows it, "Ctrl+Alt+K": the desktop's names of the
    // modifiers in `modifiers` (Ctrl, Alt, Shift, Super, in that order), then the key's name
    // for a key with a fixed one (arrows, editing, navigation, function and keypad keys),
    // else what the key types now from `keyText` in upper case, else "key 0x" and the key
    // code. The stored text plays no part: it may be written by hand or under another layout.
    std::string shownText(const KeyText& keyText) const;
};

// The US layout's texts of the letter, digit and punctuation keys, for a desktop that cannot
// tell the layout's own.
std::optional<std::string> usLayoutKeyText(std::uint32_t keyCode);

}  // namespace pivora

// Hot-key modifiers in X terms: Command is Super (Mod4), Option is Alt (Mod1), Control and
// Shift are themselves.
#pragma once

#include <cstdint>
#include <vector>

namespace pivora {

// The X modifier mask of HotKeyModifier bits; other bits are ignored.
std::uint16_t xModifierMask(std::uint32_t hotKeyModifiers);

// `modifiers` with every combination of Caps Lock and Num Lock, without repeats: a key grab
// matches its modifier set exactly, so a shortcut needs one grab per lock state.
// `numLockMask` is the modifier bit Num Lock sets (from the modifier mapping), 0 for none.
std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, std::uint16_t numLockMask);

// The modifiers of a key event's state that a shortcut is matched by: the eight modifier
// bits without Caps Lock and Num Lock (and without the pointer buttons).
std::uint16_t shortcutModifiers(std::uint16_t state, std::uint16_t numLockMask);

}  // namespace pivora

// The event tap's modifiers in X terms: X modifier state to event flags, and the modifier
// sets a wheel grab needs so that a trigger modifier takes the wheel whatever else is held.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/event_flags.h"

namespace pivora {

// Where the server's modifier mapping puts the modifiers that move (0: no key sets it).
struct TapModifierBits {
    std::uint16_t alt = 0;
    std::uint16_t super = 0;
    std::uint16_t numLock = 0;
    friend bool operator==(const TapModifierBits&, const TapModifierBits&) = default;
};

// Shift, Control, Option (Alt) and Command (Super) of an X modifier state.
EventFlags eventFlagsOf(std::uint16_t state, const TapModifierBits& bits);

// Every X modifier set with at least one of the `swallowed` modifiers (EventFlag bits),
// any of the other three on or off, and Caps Lock and Num Lock on or off: a button grab
// matches its modifiers exactly. Sorted, without repeats; empty when none is mapped.
std::vector<std::uint16_t> wheelGrabModifiers(EventFlags swallowed, const TapModifierBits& bits);

}  // namespace pivora

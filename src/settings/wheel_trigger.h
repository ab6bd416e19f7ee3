// What arms a wheel switch: a mouse button or both held, a modifier key held, or nothing. The
// slot switch and the display switch each choose among some of these triggers; a trigger has
// one stored name and one picker label in both.
#pragma once

#include <cstdint>
#include <string_view>

namespace pivora {

enum class WheelTrigger : std::uint8_t { leftButton, rightButton, bothButtons, option, command, control, shift, off };

// The stored name: the case name.
std::string_view rawValue(WheelTrigger trigger);
// The picker's label.
std::string_view title(WheelTrigger trigger);

}  // namespace pivora

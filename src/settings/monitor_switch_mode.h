// What turns the mouse wheel into stepping the keyboard-target display, and which slot
// switch it cannot share a trigger with: monitorMode.conflicts(mouseMode), true for the same
// trigger unless off, so bothButtons conflicts with nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/mouse_switch_mode.h"
#include "settings/wheel_switch_mode.h"

namespace pivora {

struct MonitorSwitchChoices {
    // The raw values are the case names.
    enum Kind : std::uint8_t { rightButton, bothButtons, option, command, control, shift, off };
    static constexpr std::array triggers{WheelTrigger::rightButton, WheelTrigger::bothButtons, WheelTrigger::option,
                                         WheelTrigger::command,     WheelTrigger::control,     WheelTrigger::shift,
                                         WheelTrigger::off};

    // Appended to a picker entry that the slot switch uses.
    static constexpr std::string_view usedBySlotSwitchNote = "（枠切替で使用中）";
};

using MonitorSwitchMode = WheelSwitchMode<MonitorSwitchChoices>;

}  // namespace pivora

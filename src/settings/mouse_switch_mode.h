// What turns the mouse wheel over a slot into switching that slot's window.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/wheel_switch_mode.h"

namespace pivora {

struct MouseSwitchChoices {
    // The raw values are the case names.
    enum Kind : std::uint8_t { leftButton, rightButton, option, command, control, shift, off };
    static constexpr std::array triggers{WheelTrigger::leftButton, WheelTrigger::rightButton, WheelTrigger::option,
                                         WheelTrigger::command,    WheelTrigger::control,     WheelTrigger::shift,
                                         WheelTrigger::off};

    // Appended to a picker entry that the display switch uses.
    static constexpr std::string_view usedByMonitorSwitchNote = "（操作対象モニター切替で使用中）";
};

using MouseSwitchMode = WheelSwitchMode<MouseSwitchChoices>;

}  // namespace pivora

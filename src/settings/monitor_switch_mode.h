// What turns the mouse wheel into stepping the keyboard-target display, and which slot
// switch it cannot share a trigger with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "settings/mouse_switch_mode.h"

namespace pivora {

class MonitorSwitchMode {
public:
    // The raw values are the case names.
    enum Kind : std::uint8_t { rightButton, bothButtons, option, command, control, shift, off };

    // Appended to a picker entry that the slot switch uses.
    static constexpr std::string_view usedBySlotSwitchNote = "（枠切替で使用中）";

    constexpr MonitorSwitchMode(Kind kind) : kind_(kind) {}

    static std::span<const MonitorSwitchMode> allCases();
    // Exact, case-sensitive match of a raw value; none otherwise.
    static std::optional<MonitorSwitchMode> fromRawValue(std::string_view raw);

    constexpr Kind kind() const { return kind_; }
    std::string_view rawValue() const;
    std::string_view title() const;  // the picker's label

    // Both use the same trigger: the same raw value, unless this mode is off.
    // bothButtons therefore conflicts with nothing.
    bool conflicts(MouseSwitchMode mouse) const;

    friend constexpr bool operator==(MonitorSwitchMode, MonitorSwitchMode) = default;

private:
    Kind kind_;
};

}  // namespace pivora

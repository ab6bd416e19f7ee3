// What turns the mouse wheel over a slot into switching that slot's window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pivora {

class MouseSwitchMode {
public:
    // The raw values are the case names.
    enum Kind : std::uint8_t { leftButton, rightButton, option, command, control, shift, off };

    // Appended to a picker entry that the display switch uses.
    static constexpr std::string_view usedByMonitorSwitchNote = "（操作対象モニター切替で使用中）";

    constexpr MouseSwitchMode(Kind kind) : kind_(kind) {}

    static std::span<const MouseSwitchMode> allCases();
    // Exact, case-sensitive match of a raw value; none otherwise.
    static std::optional<MouseSwitchMode> fromRawValue(std::string_view raw);

    constexpr Kind kind() const { return kind_; }
    std::string_view rawValue() const;
    std::string_view title() const;  // the picker's label

    friend constexpr bool operator==(MouseSwitchMode, MouseSwitchMode) = default;

private:
    Kind kind_;
};

}  // namespace pivora

// Raw values, picker titles and the conflict rule of the display-switch wheel modes.
#include "settings/monitor_switch_mode.h"

#include <array>

namespace pivora {
namespace {

using M = MonitorSwitchMode;

struct Row {
    M mode;
    std::string_view rawValue;
    std::string_view title;
};

constexpr std::array<Row, 7> rows{{
    {M::rightButton, "rightButton", "右ボタン＋ホイール"},
    {M::bothButtons, "bothButtons", "左右ボタン＋ホイール"},
    {M::option, "option", "⌥＋ホイール"},
    {M::command, "command", "⌘＋ホイール"},
    {M::control, "control", "⌃＋ホイール"},
    {M::shift, "shift", "⇧＋ホイール"},
    {M::off, "off", "無効"},
}};

constexpr std::array<M, 7> all{M::rightButton, M::bothButtons, M::option, M::command, M::control, M::shift, M::off};

}  // namespace

std::span<const M> MonitorSwitchMode::allCases() { return all; }

std::optional<M> MonitorSwitchMode::fromRawValue(std::string_view raw) {
    for (const Row& row : rows) {
        if (row.rawValue == raw) return row.mode;
    }
    return std::nullopt;
}

std::string_view MonitorSwitchMode::rawValue() const { return rows[kind_].rawValue; }

std::string_view MonitorSwitchMode::title() const { return rows[kind_].title; }

bool MonitorSwitchMode::conflicts(MouseSwitchMode mouse) const { return kind_ != off && rawValue() == mouse.rawValue(); }

}  // namespace pivora

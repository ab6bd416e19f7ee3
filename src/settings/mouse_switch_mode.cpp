// Raw values and picker titles of the slot-switch wheel modes.
#include "settings/mouse_switch_mode.h"

#include <array>

namespace pivora {
namespace {

using M = MouseSwitchMode;

struct Row {
    M mode;
    std::string_view rawValue;
    std::string_view title;
};

constexpr std::array<Row, 7> rows{{
    {M::leftButton, "leftButton", "左ボタン＋ホイール"},
    {M::rightButton, "rightButton", "右ボタン＋ホイール"},
    {M::option, "option", "⌥＋ホイール"},
    {M::command, "command", "⌘＋ホイール"},
    {M::control, "control", "⌃＋ホイール"},
    {M::shift, "shift", "⇧＋ホイール"},
    {M::off, "off", "無効"},
}};

constexpr std::array<M, 7> all{M::leftButton, M::rightButton, M::option, M::command, M::control, M::shift, M::off};

}  // namespace

std::span<const M> MouseSwitchMode::allCases() { return all; }

std::optional<M> MouseSwitchMode::fromRawValue(std::string_view raw) {
    for (const Row& row : rows) {
        if (row.rawValue == raw) return row.mode;
    }
    return std::nullopt;
}

std::string_view MouseSwitchMode::rawValue() const { return rows[kind_].rawValue; }

std::string_view MouseSwitchMode::title() const { return rows[kind_].title; }

}  // namespace pivora

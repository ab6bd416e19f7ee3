// Raw values and picker titles of the slot-switch wheel modes.
#include "settings/mouse_switch_mode.h"

#include "settings/enum_table.h"

namespace pivora {
namespace {

using M = MouseSwitchMode;

// Serves the listing, parsing, stored texts and titles of the slot-switch modes from one table. A
// trigger shared with MonitorSwitchMode must keep the same stored text in both tables, because
// MonitorSwitchMode::conflicts() compares those texts.
constexpr auto modes = enumTable<EnumRow<M>>({
    {M::leftButton, "leftButton", "左ボタン＋ホイール"},
    {M::rightButton, "rightButton", "右ボタン＋ホイール"},
    {M::option, "option", "Alt＋ホイール"},
    {M::command, "command", "Super＋ホイール"},
    {M::control, "control", "Ctrl＋ホイール"},
    {M::shift, "shift", "Shift＋ホイール"},
    {M::off, "off", "無効"},
});

}  // namespace

std::span<const M> MouseSwitchMode::allCases() { return modes.values(); }

std::optional<M> MouseSwitchMode::fromRawValue(std::string_view raw) { return modes.fromRawValue(raw); }

std::string_view MouseSwitchMode::rawValue() const { return modes.row(*this).rawValue; }

std::string_view MouseSwitchMode::title() const { return modes.row(*this).title; }

}  // namespace pivora

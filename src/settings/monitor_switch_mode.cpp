// Raw values, picker titles and the conflict rule of the display-switch wheel modes.
#include "settings/monitor_switch_mode.h"

#include "settings/enum_table.h"

namespace pivora {
namespace {

using M = MonitorSwitchMode;

// Keeps mode, stored text and picker title together in one table, from which the listing, the
// parsing and both names are served.
constexpr auto modes = enumTable<EnumRow<M>>({
    {M::rightButton, "rightButton", "右ボタン＋ホイール"},
    {M::bothButtons, "bothButtons", "左右ボタン＋ホイール"},
    {M::option, "option", "Alt＋ホイール"},
    {M::command, "command", "Super＋ホイール"},
    {M::control, "control", "Ctrl＋ホイール"},
    {M::shift, "shift", "Shift＋ホイール"},
    {M::off, "off", "無効"},
});

}  // namespace

std::span<const M> MonitorSwitchMode::allCases() { return modes.values(); }

std::optional<M> MonitorSwitchMode::fromRawValue(std::string_view raw) { return modes.fromRawValue(raw); }

std::string_view MonitorSwitchMode::rawValue() const { return modes.row(*this).rawValue; }

std::string_view MonitorSwitchMode::title() const { return modes.row(*this).title; }

// Compares texts because the two modes are separate types whose enumerators are numbered
// differently: rightButton is 0 here and 1 in MouseSwitchMode.
bool MonitorSwitchMode::conflicts(MouseSwitchMode mouse) const {
    return kind_ != off && rawValue() == mouse.rawValue();
}

}  // namespace pivora

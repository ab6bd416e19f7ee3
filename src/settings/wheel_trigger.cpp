// Stored names and picker titles of the wheel triggers.
#include "settings/wheel_trigger.h"

#include "settings/enum_table.h"

namespace pivora {
namespace {

using T = WheelTrigger;

// WheelSwitchMode::fromRawValue compares the stored names exactly, so renaming one makes a setting
// saved under the old name match no mode. The titles are display text and can differ from them:
// "option" shows as Alt.
constexpr auto triggers = enumTable<EnumRow<T>>({
    {T::leftButton, "leftButton", "左ボタン＋ホイール"},
    {T::rightButton, "rightButton", "右ボタン＋ホイール"},
    {T::bothButtons, "bothButtons", "左右ボタン＋ホイール"},
    {T::option, "option", "Alt＋ホイール"},
    {T::command, "command", "Super＋ホイール"},
    {T::control, "control", "Ctrl＋ホイール"},
    {T::shift, "shift", "Shift＋ホイール"},
    {T::off, "off", "無効"},
});

}  // namespace

std::string_view rawValue(WheelTrigger trigger) { return triggers.row(trigger).rawValue; }

std::string_view title(WheelTrigger trigger) { return triggers.row(trigger).title; }

}  // namespace pivora

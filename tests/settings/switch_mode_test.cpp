// The two wheel modes: their stored names, their titles and which pairs share a trigger.
#include "settings/monitor_switch_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

using Mouse = MouseSwitchMode;
using Monitor = MonitorSwitchMode;

TEST(SwitchModeTest, StoredNamesMatchExactly) {
    EXPECT_EQ(Mouse::fromRawValue("leftButton"), Mouse::leftButton);
    EXPECT_EQ(Monitor::fromRawValue("bothButtons"), Monitor::bothButtons);
    EXPECT_FALSE(Mouse::fromRawValue("bothButtons"));
    EXPECT_FALSE(Monitor::fromRawValue("leftButton"));
    EXPECT_FALSE(Mouse::fromRawValue("RightButton"));
    EXPECT_FALSE(Monitor::fromRawValue("off "));
    EXPECT_FALSE(Mouse::fromRawValue(""));
    for (const Mouse mode : Mouse::allCases()) EXPECT_EQ(Mouse::fromRawValue(mode.rawValue()), mode);
    for (const Monitor mode : Monitor::allCases()) EXPECT_EQ(Monitor::fromRawValue(mode.rawValue()), mode);
}

// The pickers name the modifier triggers as the desktop names the keys.
TEST(SwitchModeTest, PickerTitlesInTheirOrder) {
    std::vector<std::string> mouse, monitor;
    for (const Mouse mode : Mouse::allCases()) mouse.emplace_back(mode.title());
    for (const Monitor mode : Monitor::allCases()) monitor.emplace_back(mode.title());
    EXPECT_EQ(mouse, (std::vector<std::string>{"左ボタン＋ホイール", "右ボタン＋ホイール", "Alt＋ホイール",
                                               "Super＋ホイール", "Ctrl＋ホイール", "Shift＋ホイール", "無効"}));
    EXPECT_EQ(monitor, (std::vector<std::string>{"右ボタン＋ホイール", "左右ボタン＋ホイール", "Alt＋ホイール",
                                                 "Super＋ホイール", "Ctrl＋ホイール", "Shift＋ホイール", "無効"}));
}

TEST(SwitchModeTest, ADisplayModeConflictsOnlyWithTheSlotModeOfTheSameTrigger) {
    struct Case {
        Monitor monitor;
        Mouse mouse;
        bool conflicts;
    };
    const std::vector<Case> cases{
        {Monitor::rightButton, Mouse::rightButton, true},
        {Monitor::bothButtons, Mouse::rightButton, false},
        {Monitor::bothButtons, Mouse::leftButton, false},
        {Monitor::option, Mouse::option, true},
        {Monitor::shift, Mouse::shift, true},
        {Monitor::command, Mouse::control, false},
        {Monitor::off, Mouse::off, false},
        {Monitor::off, Mouse::leftButton, false},
        {Monitor::rightButton, Mouse::off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.monitor.rawValue()) + " / " + std::string(c.mouse.rawValue()));
        EXPECT_EQ(c.monitor.conflicts(c.mouse), c.conflicts);
    }
}

}  // namespace
}  // namespace pivora

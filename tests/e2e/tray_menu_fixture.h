// The real program's tray menu on the virtual desktop: its icon, a click on it with a key
// held, and keys typed into the open menus. Qt draws the menus' texts into pixels, so the
// tests walk the menus with the keyboard and count the open ones.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "pointer_driver.h"

namespace pivora {

class TrayMenuE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(driver_.connected());
    }

    // The program's open menus: its mapped windows no window manager manages, but for the
    // overlay panels (tooltips). Qt types its pop-up menus as normal windows.
    std::size_t openMenus(const Child& ostrel) const {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
        if (!windows) return 0;
        return std::ranges::count_if(*windows, [&](const WindowInfo& window) {
            return window.ownerPid == ostrel.pid &&
                   (window.layer == WindowLayer::menu || window.layer == WindowLayer::unmanaged);
        });
    }

    // Our tray icon, found while it is the program's only mapped window.
    std::string trayIcon(const Child& ostrel) {
        EXPECT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
        EXPECT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
        const std::vector<std::string> windows = visibleWindowsOf(ostrel.pid);
        return windows.empty() ? "" : windows.front();
    }

    // A click on the tray icon, with `key` held until the menu is open.
    ::testing::AssertionResult openTrayMenu(const Child& ostrel, const std::string& icon,
                                            std::optional<xcb_keycode_t> key = std::nullopt) {
        if (key) driver_.pressKey(*key);
        const bool clicked = std::system(("xdotool mousemove --window " + icon + " 4 4 click 1").c_str()) == 0;
        const bool opened = clicked && eventually([&] { return openMenus(ostrel) == 1; });
        if (key) driver_.releaseKey(*key);
        if (opened) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the tray menu did not open" << (key ? " with a key held" : "");
    }

    // Keys typed into the open menus, after which `menus` of them are open.
    ::testing::AssertionResult inMenus(const Child& ostrel, const std::string& keys, std::size_t menus) {
        press(keys);
        if (eventually([&] { return openMenus(ostrel) == menus; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "after " << keys << ": " << openMenus(ostrel) << " menus open, not " << menus;
    }

    // Two windows of the test client, registered into the left and right slots.
    void registerLeftAndRight() {
        openAndRegister("left 100 100 400 300 title Left", Side::left, 1);
        openAndRegister("right 500 300 400 300 title Right", Side::right, 1);
        ASSERT_TRUE(eventuallyLogged("MODEL Left=[▶PivoraTestClient] | Right=[▶PivoraTestClient]"));
    }

    PointerDriver driver_;
};

}  // namespace pivora

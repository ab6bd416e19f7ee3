// The application delegate on the simulated desktop: the start-up's order (seen in the log),
// the hooks it installs into the settings store, the slot engine and the status item, and a
// shortcut's road from the press to the engine and back to the interface's snapshot.
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QTest>

#include "app_info.h"
#include "overlay/overlay_panel.h"
#include "settings/hot_key_table.h"
#include "shell_fixture.h"
#include "support/eventually.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

using A = HotKeyAction;

class AppDelegateTest : public ShellFixture {
protected:
    static void SetUpTestSuite() { testApplication(); }

    // Shortcuts for registering into the left slot, switching it, and switching slot 3.
    static nlohmann::json shortcuts() {
        const HotKeyTable table{{A::registerLeft, {18, HotKeyModifier::control, "⌃1"}},
                                {A::leftNext, {19, HotKeyModifier::control, "⌃2"}},
                                {A::slot3Next, {20, HotKeyModifier::control, "⌃3"}}};
        return {{"hotkeys", encodeHotKeyTable(table)}};
    }

    AppDelegate& delegate() {
        if (!delegate_) {
            delegate_ = AppDelegate::create({
                .desktop = desktop,
                .hotKeys = hotKeys,
                .defaults = defaults(shortcuts()),
                .displays = registry,
                .log = log,
                .redactor = redactor,
                .postToMain = [this](std::function<void()> block) { mainQueue.post(std::move(block)); },
                .beep = [this] { ++beeps; },
                .quit = [this] { ++quits; },
                .loginItem = {folder / "autostart" / "ostrel.desktop", "/usr/bin/ostrel"},
            });
        }
        return *delegate_;
    }

    // The program ends; the next delegate() is the next run's, on the same defaults.
    void restart() {
        mainQueue.drain();
        delegate_.reset();
    }

    AppDelegate& started() {
        delegate().applicationDidFinishLaunching();
        return delegate();
    }

    // Runs the main queue until `condition` holds; false when it did not within 10 s.
    bool eventually(const std::function<bool()>& condition) {
        return pivora::eventually([&] {
            mainQueue.drain();
            return condition();
        });
    }

    std::size_t registeredInLeft() {
        const auto slot = delegate().ui().snapshot().slots.find(left);
        return slot == delegate().ui().snapshot().slots.end() ? 0 : slot->second.size();
    }

    // A window of the "Editor" application, made the active one.
    std::uint32_t openActiveWindow(const std::string& title) {
        if (!desktop.processes().application(400)) {
            EXPECT_TRUE(desktop.addProcess({.pid = 400, .name = "Editor", .bundleIdentifier = "editor"}));
        }
        const std::uint32_t window = desktop.addWindow(400, {.title = title});
        desktop.activate(window);
        return window;
    }

    void chooseInMenu(const std::string& text) {
        QMenu& menu = delegate().statusItem()->menu();
        Q_EMIT menu.aboutToShow();
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == text) return action->trigger();
        }
        ADD_FAILURE() << "no menu item " << text;
    }

    const SlotKey left{"display-Alpha", SlotID{0}};
    int beeps = 0;
    int quits = 0;

private:
    std::shared_ptr<AppDelegate> delegate_;
};

TEST_F(AppDelegateTest, TheStartUpRunsOnceInItsOrder) {
    openActiveWindow("work");
    started();
    // The launch restore runs on the worker, beside the rest of the start-up.
    ASSERT_TRUE(eventually([&] { return count("RESTORE: 0 restored, 0 kept for later, 0 dropped") == 1; }));
    const std::vector<std::string> logged = messages();
    const std::vector<std::string> order{
        "MONITOR ORDER: ",
        "HOTKEY TARGET: ",
        "DISPLAYS: active=",
        "STATUS ITEM: ",
        "MENUBAR ICON: ",
        "LOGIN ITEM: launch status=",
        "HOTKEY REGISTRATION: REGISTER_LEFT REGISTERED",
        "MONITORS: [1] Alpha",
        "LAUNCH PivoraPoC ",
    };
    auto at = logged.begin();
    for (const std::string& prefix : order) {
        at = std::find_if(at, logged.end(), [&](const std::string& m) { return m.starts_with(prefix); });
        ASSERT_NE(at, logged.end()) << "no \"" << prefix << "\" in order in " << testing::PrintToString(logged);
    }
    EXPECT_EQ(count("HOTKEY TARGET: "), 1u);
    EXPECT_EQ(count("DISPLAYS: active="), 1u);
    EXPECT_EQ(count("LAYOUT: "), 0u);  // nothing to realign at launch
    EXPECT_TRUE(at->ends_with(std::string(" layout=leftRight restoreCandidates=") +
                              (AppInfo::restoring ? "on" : "off") +
                              R"x( — Accessibility trusted=true, slots=["(0,0 960x1080)", "(960,0 960x1080)"])x"))
        << *at;
    // Slot 3 is not in the layout, so its shortcut is not registered.
    EXPECT_EQ(hotKeys.keyCodes(), (std::map<std::uint32_t, std::uint32_t>{{A::registerLeft, 18}, {A::leftNext, 19}}));

    started();
    EXPECT_EQ(messages().size(), logged.size());
}

TEST_F(AppDelegateTest, ARegisteredWindowIsBackInItsSlotAfterARestart) {
    if (!AppInfo::restoring) GTEST_SKIP() << "built without restoring";
    started();
    openActiveWindow("kept");
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 1; }));
    // Saved a second after the change.
    ASSERT_TRUE(eventually([&] {
        desktop.virtualClock().advance(seconds(0.5));
        return defaults().getString("registrations").value_or("").find("\"windowID\"") != std::string::npos;
    }));

    restart();
    started();
    EXPECT_TRUE(eventually([&] { return registeredInLeft() == 1; }));
    EXPECT_EQ(count("RESTORE: 1 restored, 0 kept for later, 0 dropped"), 1u);
}

TEST_F(AppDelegateTest, TheSettingsReachTheDelegateThroughItsHooks) {
    started();
    SettingsStore& settings = delegate().settings();
    EXPECT_EQ(settings.connectedMonitorIDs(), std::vector<std::string>{"display-Alpha"});

    // A new layout of the keyboard target registers the shortcuts again and realigns.
    settings.setLayout(LayoutPreset::threeColumns, delegate().ui().monitors().front());
    EXPECT_EQ(count("HOTKEY TARGET: Alpha (threeColumns)"), 1u);
    EXPECT_TRUE(hotKeys.registered.contains(A::slot3Next));
    EXPECT_TRUE(eventually([&] { return count("LAYOUT: [") == 1; }));

    settings.setHotkey(A::leftPrev, HotKeySpec{21, HotKeyModifier::control, "⌃4"});
    EXPECT_TRUE(hotKeys.registered.contains(A::leftPrev));

    settings.chooseKeyboardTarget("display-Alpha");
    EXPECT_EQ(count("MONITOR FLASH: Alpha (0,0 1920x1080)"), 1u);
    EXPECT_FALSE(topLevelWidgetsNamed(QStringLiteral("monitorFlashPanel")).isEmpty());
}

TEST_F(AppDelegateTest, ShortcutsRegisterTheFrontWindowAndSwitchTheSlotWithAFlash) {
    started();
    const std::uint32_t first = openActiveWindow("first");
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 1; }));
    const std::uint32_t second = openActiveWindow("second");
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 2; }));
    EXPECT_EQ(desktop.window(first)->frame, desktop.window(second)->frame);

    hotKeys.press(A::leftNext);
    // The highlight shows once the engine has sent the raise.
    EXPECT_TRUE(eventually([&] {
        const QList<OverlayPanel*> panels = topLevelWidgetsNamed<OverlayPanel>(QStringLiteral("switchHighlightPanel"));
        return std::ranges::any_of(panels, [](const OverlayPanel* panel) { return panel->isShowing(); });
    }));
    EXPECT_TRUE(eventually([&] { return desktop.stacking().front() == first; }));
    EXPECT_EQ(beeps, 0);
}

TEST_F(AppDelegateTest, TheMenuRealignsTheRegisteredWindowsAndQuits) {
    started();
    const std::uint32_t window = openActiveWindow("notes");
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 1; }));
    const Rect slot = registry.slotFrameMap()[left];
    desktop.move(window, {300, 300, 500, 400});

    chooseInMenu("登録ウインドウを再配置");
    EXPECT_TRUE(eventually([&] { return desktop.window(window)->frame == slot; }));

    chooseInMenu("オストレルを終了");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(count("QUIT: menu"), 1u);
}

TEST_F(AppDelegateTest, AScreenChangeReadsTheDisplaysAgain) {
    started();
    desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true), display("Beta", 2, 1920, 1280, 1024, false)});
    delegate().screenParametersChanged();
    EXPECT_EQ(delegate().ui().monitors().size(), 2u);
    EXPECT_EQ(count("MONITORS: [1] Alpha 1920×1080pt 1920×1080px main displayID=1 uuid=display-Alpha | [2] Beta"), 1u);
    EXPECT_EQ(registry.activeIDs(), (std::vector<std::string>{"display-Alpha", "display-Beta"}));
}

}  // namespace
}  // namespace pivora

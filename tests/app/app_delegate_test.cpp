// The application delegate on the simulated desktop: the start-up's order (seen in the log),
// the hooks it installs into the settings store, the slot engine and the status item, and a
// shortcut's road from the press to the engine and back to the interface's snapshot.
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "overlay/overlay_panel.h"
#include "persistence/restore_candidates_json.h"
#include "persistence/saved_registrations_json.h"
#include "settings-window/settings_view.h"
#include "settings-window/settings_window.h"
#include "settings-window/shortcut_grid.h"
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
            defaults(shortcuts());
            AppDelegate::Services services = delegateServices(desktop);
            services.beep = [this] { ++beeps; };
            services.quit = [this] { ++quits; };
            services.restoring = restoring;
            delegate_ = AppDelegate::create(std::move(services));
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

    // Opens such a window and registers it into the left slot with the shortcut; none when the
    // slot did not gain it within 10 s.
    std::optional<std::uint32_t> registerInLeft(const std::string& title) {
        const std::size_t before = registeredInLeft();
        const std::uint32_t window = openActiveWindow(title);
        hotKeys.press(A::registerLeft);
        if (!eventually([&] { return registeredInLeft() == before + 1; })) return std::nullopt;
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
    bool restoring = true;  // for the next delegate()
    int beeps = 0;
    int quits = 0;

private:
    std::shared_ptr<AppDelegate> delegate_;
};

TEST_F(AppDelegateTest, TheStartUpRunsOnceInItsOrder) {
    openActiveWindow("work");
    started();
    // The launch restore runs on the worker, beside the rest of the start-up, and the launch's
    // scan of the open windows after it.
    ASSERT_TRUE(eventually([&] {
        return count("RESTORE: 0 restored, 0 kept for later, 0 dropped") == 1 && count("LAUNCH OPEN WINDOW: app=") == 1;
    }));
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
    EXPECT_TRUE(at->ends_with(
        R"x( layout=leftRight restoreCandidates=on — Accessibility trusted=true, slots=["(0,0 960x1080)", "(960,0 960x1080)"])x"))
        << *at;
    // Slot 3 is not in the layout, so its shortcut is not registered.
    EXPECT_EQ(hotKeys.keyCodes(), (std::map<std::uint32_t, std::uint32_t>{{A::registerLeft, 18}, {A::leftNext, 19}}));

    started();
    EXPECT_EQ(messages().size(), logged.size());
}

TEST_F(AppDelegateTest, ARegisteredWindowIsBackInItsSlotAfterARestart) {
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

// A build without restoring: every launch starts with no registrations, the saved ones are
// neither read nor offered as candidates, and the first save empties the stored document.
TEST_F(AppDelegateTest, WithoutRestoringALaunchStartsEmptyAndItsFirstSaveEmptiesTheSavedDocument) {
    restoring = false;
    SavedSlot saved{.display = left.display, .slot = left.slot, .current = 0, .windows = {}};
    for (const std::int32_t pid : {303, 301, 302})
        saved.windows.push_back({.bundleID = "editor", .pid = pid, .launchTime = 1'700'000'000, .windowID = 7});
    defaults(shortcuts()).setString("registrations", *encodeSavedRegistrations({.slots = {saved}}));
    openActiveWindow("work");  // the window list has something to read
    started();

    const auto savedSlots = [&] {
        const std::optional<std::string> text = defaults().getString("registrations");
        const std::optional<SavedRegistrations> document = text ? decodeSavedRegistrations(*text) : std::nullopt;
        return document ? std::optional(document->slots.size()) : std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return savedSlots() == 0u; })) << "the stored document was kept";
    EXPECT_EQ(count("RESTORE: session only — saved registrations are not read or restored; this launch starts with "
                    "none"),
              1u);
    EXPECT_EQ(startingWith(messages(), "DIAG AX IDENTIFIER: "),
              (std::vector<std::string>{"DIAG AX IDENTIFIER: pid=301 windows=0 present=0 absent=0 duplicated=0",
                                        "DIAG AX IDENTIFIER: pid=302 windows=0 present=0 absent=0 duplicated=0",
                                        "DIAG AX IDENTIFIER: pid=303 windows=0 present=0 absent=0 duplicated=0"}));
    const std::vector<std::string> launch = startingWith(messages(), "LAUNCH PivoraPoC ");
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_NE(launch.front().find(" restoreCandidates=off — "), std::string::npos) << launch.front();
    EXPECT_FALSE(defaults().getString("restoreCandidates")) << "the saved windows were offered";

    // Nothing guards the shutdown: the system goes on at once, and saving is not paused.
    bool poweredOff = false;
    desktop.powerOff([&] { poweredOff = true; });
    EXPECT_TRUE(poweredOff);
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

WindowManagerFacts managerMovingWith(const char* name, EventFlags moveModifier) {
    WindowManagerFacts facts;
    facts.name = name;
    facts.moveModifier = moveModifier;
    return facts;
}

TEST_F(AppDelegateTest, AnUnregisterKeyThatTheWindowManagerMovesWindowsWithIsNamedAtStartUp) {
    desktop.setWindowManager(managerMovingWith("Openbox", EventFlag::option));
    defaults({{"dragKey", "commandShift"}, {"dragUnregisterKey", "option"}});
    started();
    EXPECT_EQ(count("DRAG REGISTER: unregister key ⌥ is also Openbox's move modifier — a drag with it alone moves "
                    "windows as well"),
              1u);
}

// Nobody chose a register key: it is the default chord under every manager, and the start-up
// log names it with why; a manager that takes over is named once.
TEST_F(AppDelegateTest, TheRegisterKeyNobodyChoseIsTheDefaultChordUnderEveryWindowManager) {
    desktop.setWindowManager(managerMovingWith("Mutter", EventFlag::command));
    started();
    EXPECT_EQ(count("WINDOW MANAGER: Mutter"), 1u);
    EXPECT_EQ(
        count("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton drag register=control+command "
              "unregister=none"),
        1u);
    EXPECT_NE(
        startingWith(messages(), "WINDOW MANAGER: Mutter").front().find(" drag register=control+command (default)"),
        std::string::npos);
    desktop.setWindowManager(managerMovingWith("Openbox", EventFlag::option));
    // Read again at each press.
    for (int press = 0; press < 2; ++press) {
        desktop.eventTap().deliver({.kind = TapEventKind::leftDown});
        desktop.eventTap().deliver({.kind = TapEventKind::leftUp});
        mainQueue.drain();
    }
    EXPECT_EQ(count("WINDOW MANAGER: Openbox"), 1u);
    EXPECT_EQ(delegate().settings().dragKey(), DragRegisterKey(DragRegisterKey::control | DragRegisterKey::command));
    EXPECT_EQ(count("DRAG REGISTER: "), 0u) << "the default meets no manager's bindings";
}

// An unregister key that takes the default chord: the register key is the next default chord,
// and the log says so.
TEST_F(AppDelegateTest, AnUnregisterKeyThatTakesTheDefaultChordLeavesTheNextOneAndSaysWhy) {
    desktop.setWindowManager(managerMovingWith("Openbox", EventFlag::option));
    defaults({{"dragUnregisterKey", "control+command"}});
    started();
    const std::vector<std::string> lines = startingWith(messages(), "WINDOW MANAGER: Openbox");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find(" drag register=option+command (the default control+command is the unregister key)"),
              std::string::npos)
        << lines.front();
    EXPECT_EQ(
        count("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton drag register=option+command "
              "unregister=control+command"),
        1u);
}

// A register key chosen to be the manager's move modifier: every move registers. Named once
// in the log, at start-up, and shown in the settings window; a key chosen while the program
// runs is named at the next press.
TEST_F(AppDelegateTest, AChosenRegisterKeyThatTheWindowManagerMovesWindowsWithIsWarnedAboutOnce) {
    desktop.setWindowManager(managerMovingWith("Openbox", EventFlag::option));
    defaults({{"dragKey", "commandOnly"}});
    started();
    const auto press = [&] {
        desktop.eventTap().deliver({.kind = TapEventKind::leftDown});
        desktop.eventTap().deliver({.kind = TapEventKind::leftUp});
        mainQueue.drain();
    };
    press();
    EXPECT_EQ(count("DRAG REGISTER: register key "), 0u);
    ASSERT_TRUE(delegate().settings().selectDragKey(DragRegisterKey(DragRegisterKey::option)));
    press();
    press();
    EXPECT_EQ(count("DRAG REGISTER: register key ⌥ is also Openbox's move modifier — every move with it registers "
                    "the window into the slot where it is let go"),
              1u);
    ASSERT_TRUE(delegate().ui().windowManager());
    EXPECT_EQ(delegate().ui().windowManager()->name, "Openbox");
}

TEST_F(AppDelegateTest, ShortcutsRegisterTheFrontWindowAndSwitchTheSlotWithAFlash) {
    started();
    const std::optional<std::uint32_t> first = registerInLeft("first");
    ASSERT_TRUE(first);
    const std::optional<std::uint32_t> second = registerInLeft("second");
    ASSERT_TRUE(second);
    EXPECT_EQ(desktop.window(*first)->frame, desktop.window(*second)->frame);

    hotKeys.press(A::leftNext);
    // The highlight shows once the engine has sent the raise.
    EXPECT_TRUE(eventually([&] {
        const QList<OverlayPanel*> panels = topLevelWidgetsNamed<OverlayPanel>(QStringLiteral("switchHighlightPanel"));
        return std::ranges::any_of(panels, [](const OverlayPanel* panel) { return panel->isShowing(); });
    }));
    EXPECT_TRUE(eventually([&] { return desktop.stacking().front() == *first; }));
    EXPECT_EQ(beeps, 0);
}

TEST_F(AppDelegateTest, TheEventTapStartsWithWindowAccessAndTheWheelSwitchesASlotThatHoldsWindows) {
    started();
    EXPECT_EQ(count("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton"), 1u);
    EXPECT_TRUE(delegate().ui().tapRunning());
    SimEventTap& tap = desktop.eventTap();
    const auto wheelDown = [&] {
        tap.deliver({.kind = TapEventKind::leftDown});
        tap.deliver({.kind = TapEventKind::wheel, .lines = -1});
        tap.deliver({.kind = TapEventKind::leftUp});
        mainQueue.drain();
    };
    tap.setPointer({100, 100}, {.left = true});
    wheelDown();
    EXPECT_EQ(count("WHEEL RECEIVED: "), 0u) << "the slot holds no window yet";

    // The slot counts follow the snapshots.
    const std::optional<std::uint32_t> first = registerInLeft("first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(registerInLeft("second"));
    wheelDown();
    EXPECT_TRUE(eventually([&] { return desktop.stacking().front() == *first; }));
    EXPECT_EQ(count("WHEEL RECEIVED: SWITCH_LEFT"), 1u);

    // The modes follow the settings at once; a modifier trigger is held back by the tap.
    delegate().settings().setMouseMode(MouseSwitchMode::option);
    EXPECT_EQ(tap.swallowedModifiers(), EventFlag::option);
}

// A stored document is offered even when none of its windows is a candidate any more.
TEST_F(AppDelegateTest, TheMenuOffersAStoredCandidateDocumentWithoutCandidates) {
    defaults().setString(RestoreCandidateStore::key,
                         *encodeRestoreCandidates(RestoreCandidates{1, desktop.clock().secondsSince1970(), {}}));
    started();
    QMenu& menu = delegate().statusItem()->menu();
    Q_EMIT menu.aboutToShow();
    const QList<QAction*> actions = menu.actions();
    const auto restore = std::ranges::find_if(
        actions, [](QAction* action) { return action->text().startsWith(QString::fromUtf8("前回の登録を復元")); });
    ASSERT_NE(restore, actions.end());
    EXPECT_EQ((*restore)->text().toStdString(), "前回の登録を復元…（0件）");
    EXPECT_TRUE((*restore)->isEnabled());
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

namespace pivora {
namespace {

// The settings window's bridge: opening it from the tray menu, the open-windows rescan every
// 2 s while it is open, one scan at a time, and the shortcuts held back while one is recorded.
class SettingsBridgeTest : public AppDelegateTest {
protected:
    // Counts the scans and holds each one's completion until the test finishes it.
    void installScan() {
        delegate().settingsBridge().scanOpenWindows = [this](std::function<void()> finished) {
            ++scans;
            pending.push_back(std::move(finished));
        };
    }

    void finishScans() {
        for (const auto& finished : std::exchange(pending, {})) finished();
    }

    void tick() {
        desktop.virtualClock().advance(seconds(SettingsBridge::rescanSeconds));
        mainQueue.drain();
    }

    SettingsWindowController& controller() { return delegate().settingsBridge().controller(); }

    int scans = 0;
    std::vector<std::function<void()>> pending;
};

TEST_F(SettingsBridgeTest, OpeningScansAtOnceThenEveryTwoSecondsUntilTheFirstTickAfterClosing) {
    started();
    installScan();
    chooseInMenu("設定…");
    ASSERT_TRUE(controller().isOpen());
    EXPECT_EQ(scans, 1);
    finishScans();
    tick();
    EXPECT_EQ(scans, 2);
    finishScans();

    controller().window()->close();
    tick();
    EXPECT_EQ(scans, 2);
    EXPECT_FALSE(delegate().settingsBridge().timerRunning());
    tick();
    EXPECT_EQ(scans, 2);

    // Reopened: one new timer, whatever the number of openings.
    chooseInMenu("設定…");
    chooseInMenu("設定…");
    finishScans();
    const int before = scans;
    tick();
    EXPECT_EQ(scans, before + 1);
}

TEST_F(SettingsBridgeTest, ARequestDuringAScanIsDroppedNotQueued) {
    started();
    installScan();
    chooseInMenu("設定…");
    ASSERT_EQ(scans, 1);
    // A snapshot arrives while the scan runs: a registration by shortcut.
    openActiveWindow("work");
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 1; }));
    tick();
    EXPECT_EQ(scans, 1);
    finishScans();
    delegate().settingsBridge().refreshOpenWindows();
    EXPECT_EQ(scans, 2);
}

// The shell's own scan: the scanner on the worker, its rows published on the main thread.
class OpenWindowsScanTest : public SettingsBridgeTest {
protected:
    std::vector<std::int64_t> listedIDs() {
        std::vector<std::int64_t> ids;
        for (const OpenWindow& row : delegate().ui().openWindows()) ids.push_back(row.id);
        return ids;
    }

    // A row as the log shows it, its title redacted.
    static std::string listed(std::uint32_t window) { return "Editor — ‹title›#" + std::to_string(window); }
};

TEST_F(OpenWindowsScanTest, TheScannedRowsReachTheUIStateWithTheirLogLines) {
    started();
    const std::uint32_t window = openActiveWindow("notes");
    chooseInMenu("設定…");
    ASSERT_TRUE(eventually([&] { return listedIDs() == std::vector<std::int64_t>{window}; }));
    EXPECT_EQ(delegate().ui().openWindows().front().label(), "Editor — notes");

    const std::vector<std::string> logged = messages();
    const auto line = std::ranges::find(logged, "OPEN WINDOWS: 1 [" + listed(window) + "]");
    ASSERT_NE(line, logged.end());
    // The scanner's own line for the window follows.
    ASSERT_NE(line + 1, logged.end());
    EXPECT_TRUE((line + 1)->starts_with("OPEN WINDOW: app=Editor")) << *(line + 1);
}

TEST_F(OpenWindowsScanTest, ARequestWhileTheRowsWaitForTheMainThreadStartsNoSecondScan) {
    started();
    mainQueue.drain();
    const std::uint32_t first = openActiveWindow("first");
    chooseInMenu("設定…");
    // The worker has scanned; its rows wait in the main queue.
    ASSERT_TRUE(pivora::eventually([&] { return !mainQueue.empty(); }));
    const std::uint32_t second = desktop.addWindow(400, {.title = "second"});
    delegate().settingsBridge().refreshOpenWindows();
    mainQueue.drain();
    ASSERT_EQ(listedIDs(), std::vector<std::int64_t>{first});

    // A registration's snapshot asks for the next scan, behind any scan the request had
    // started: such a scan would have listed both windows.
    desktop.activate(first);
    hotKeys.press(A::registerLeft);
    ASSERT_TRUE(eventually([&] { return listedIDs() == std::vector<std::int64_t>{second}; }));
    EXPECT_EQ(startingWith(messages(), "OPEN WINDOWS: "),
              (std::vector<std::string>{"OPEN WINDOWS: 1 [" + listed(first) + "]",
                                        "OPEN WINDOWS: 1 [" + listed(second) + "]"}));
}

TEST_F(SettingsBridgeTest, TheWindowIsKeptAboveAndStepsBehindADraggedWindow) {
    started();
    chooseInMenu("設定…");
    auto& stacking = static_cast<SimOwnWindows&>(desktop.ownWindows());
    ASSERT_EQ(stacking.keptAbove.size(), 1U);
    const std::uint32_t window = stacking.keptAbove.begin()->first;
    EXPECT_TRUE(stacking.keptAbove[window]);

    controller().beginDragMode(77);
    EXPECT_FALSE(stacking.keptAbove[window]);
    EXPECT_EQ(stacking.orderedBelow, (std::vector<SimOwnWindows::OrderBelow>{{window, 77}}));
    controller().endDragMode();
    EXPECT_TRUE(stacking.keptAbove[window]);
}

// Both are kept above; the palette, at the higher level, is kept over the settings window
// from when that opens, whenever the window manager stacks them.
TEST_F(SettingsBridgeTest, ThePaletteIsKeptAboveTheSettingsWindow) {
    started();
    auto& stacking = static_cast<SimOwnWindows&>(desktop.ownWindows());
    EXPECT_FALSE(stacking.keptOrdered);
    chooseInMenu("設定…");
    ASSERT_TRUE(stacking.keptOrdered);
    const std::uint32_t palette = static_cast<std::uint32_t>(delegate().palette().winId());
    EXPECT_EQ(*stacking.keptOrdered, (SimOwnWindows::OrderAbove{palette, stacking.keptAbove.begin()->first}));
}

TEST_F(SettingsBridgeTest, TheShortcutsAreHeldBackWhileOneIsRecorded) {
    started();
    chooseInMenu("設定…");
    ASSERT_FALSE(hotKeys.registered.empty());
    controller().window()->findChild<SettingsView*>()->actions().startRecording(A::leftPrev);
    EXPECT_TRUE(hotKeys.registered.empty());
    controller().window()->close();
    EXPECT_EQ(hotKeys.keyCodes(), (std::map<std::uint32_t, std::uint32_t>{{A::registerLeft, 18}, {A::leftNext, 19}}));
}

// A shortcut the desktop refused, or took away later at a keyboard mapping change, was told
// of in the log only: its row in the settings window says so, and stops saying so once it
// is registered again.
TEST_F(SettingsBridgeTest, AShortcutTheDesktopRefusesSaysSoOnItsRow) {
    hotKeys.failures[19] = HotKeyResult::heldByAnotherClient;  // ⌃2, the left slot's next
    started();
    chooseInMenu("設定…");
    const auto refusal = [&](A action) {
        const auto* grid = controller().window()->findChild<ShortcutGrid*>("shortcutGrid");
        const std::vector<A> actions = A::settingsActions(LayoutPreset::leftRight);
        const auto row = static_cast<int>(std::ranges::find(actions, action) - actions.begin());
        const QLabel* label = grid ? grid->refusalLabel(row) : nullptr;
        return label && !label->isHidden() ? label->text().toStdString() + " " + label->toolTip().toStdString()
                                           : std::string();
    };
    EXPECT_EQ(refusal(A::leftNext), "⚠ 登録できません held by another client");
    EXPECT_EQ(refusal(A::leftPrev), "");

    hotKeys.failures.clear();
    delegate().settings().setHotkey(A::leftNext, HotKeySpec{19, HotKeyModifier::control, "⌃2"});
    EXPECT_EQ(refusal(A::leftNext), "");

    hotKeys.lose(A::leftNext, HotKeyResult::heldByAnotherClient);
    mainQueue.drain();
    EXPECT_EQ(refusal(A::leftNext), "⚠ 登録できません held by another client");
}

// A change that registers the shortcuts again, made while one is recorded, registered them
// under the recording: its keys went to their shortcut, not to the settings window.
TEST_F(SettingsBridgeTest, NoChangeRegistersTheShortcutsAgainWhileOneIsRecorded) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&, const MonitorInfo&)> change;
    };
    const Case cases[] = {
        {"a new layout of the keyboard target",
         [](SettingsStore& settings, const MonitorInfo& target) {
             settings.setLayout(LayoutPreset::threeColumns, target);
         }},
        {"another shortcut cleared",
         [](SettingsStore& settings, const MonitorInfo&) { settings.setHotkey(A::leftNext, std::nullopt); }},
    };
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseInMenu("設定…");
        controller().window()->findChild<SettingsView*>()->actions().startRecording(A::leftPrev);
        c.change(delegate().settings(), delegate().ui().monitors().front());
        EXPECT_TRUE(hotKeys.registered.empty());
        controller().window()->close();
        EXPECT_TRUE(hotKeys.registered.contains(A::registerLeft));
    }
    // The end of each recording registered them as the changes left them.
    EXPECT_TRUE(hotKeys.registered.contains(A::slot3Next));
    EXPECT_FALSE(hotKeys.registered.contains(A::leftNext));
}

TEST_F(SettingsBridgeTest, TheWindowsActionsReachTheEngine) {
    started();
    const std::optional<std::uint32_t> first = registerInLeft("first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(registerInLeft("second"));
    const auto ids = [&](const SlotKey& key) {
        std::vector<Uuid> found;
        const auto slot = delegate().ui().snapshot().slots.find(key);
        if (slot != delegate().ui().snapshot().slots.end()) {
            for (const SlotSnapshot::Item& item : slot->second) found.push_back(item.id);
        }
        return found;
    };
    const std::vector<Uuid> before = ids(left);
    SettingsActions actions = delegate().settingsBridge().settingsActions();

    actions.reorder(left, {1}, 0);
    ASSERT_TRUE(eventually([&] { return ids(left) == std::vector<Uuid>{before[1], before[0]}; }));

    // A move registers the window again, under a new id.
    const SlotKey right{"display-Alpha", SlotID{1}};
    actions.move(before[1], right);
    ASSERT_TRUE(eventually([&] { return ids(right).size() == 1 && ids(left) == std::vector<Uuid>{before[0]}; }));

    // Slot 3 is hidden in the left and right halves: relocated there, not moved on screen.
    const SlotKey hidden{"display-Alpha", SlotID{2}};
    const Rect frame = desktop.window(*first)->frame;
    actions.moveAt(before[0], hidden, 0);
    ASSERT_TRUE(eventually([&] { return ids(hidden) == std::vector<Uuid>{before[0]}; }));
    EXPECT_EQ(desktop.window(*first)->frame, frame);

    actions.remove(before[0]);
    EXPECT_TRUE(eventually([&] { return ids(hidden).empty(); }));
}

TEST_F(SettingsBridgeTest, UnregisteringADisplayAsksAboutEveryWindowHiddenSlotsIncluded) {
    started();
    ASSERT_TRUE(registerInLeft("first"));
    ASSERT_TRUE(registerInLeft("second"));
    SettingsActions actions = delegate().settingsBridge().settingsActions();
    const Uuid parked = delegate().ui().snapshot().slots.at(left).front().id;
    actions.move(parked, {"display-Alpha", SlotID{3}});
    ASSERT_TRUE(eventually([&] { return registeredInLeft() == 1; }));

    chooseInMenu("設定…");
    actions.unregisterDisplay("display-Alpha");
    auto* alert = controller().window()->findChild<QMessageBox*>("unregisterAllAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText().toStdString(),
              "Alpha の枠（非表示の枠を含む）に登録されている 2 件の登録を解除します。ウインドウ自体は閉じません。");
    alert->findChild<QPushButton*>("unregisterAllButton")->click();
    EXPECT_EQ(count("SETTINGS: unregister all on Alpha confirmed (2)"), 1u);
    EXPECT_TRUE(eventually([&] {
        return std::ranges::all_of(delegate().ui().snapshot().slots,
                                   [](const auto& slot) { return slot.second.empty(); });
    }));
}

}  // namespace
}  // namespace pivora

namespace pivora {
namespace {

// Started before the window manager: the guide shows itself, and once a manager runs it
// closes and the shortcuts are registered again.
TEST_F(AppDelegateTest, StartedWithoutAWindowManagerTheGuideWaitsForOne) {
    desktop.setTrusted(false);
    started();
    const auto guideOpen = [] {
        const QList<QWidget*> guides = topLevelWidgetsNamed(QStringLiteral("accessibilityGuideWindow"));
        return std::ranges::any_of(guides, [](const QWidget* guide) { return guide->isVisible(); });
    };
    ASSERT_TRUE(guideOpen());
    EXPECT_FALSE(delegate().ui().trusted());
    hotKeys.registered.clear();

    desktop.setTrusted(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guideOpen(); }, 3 * AccessibilityGuideController::recheckMs));
    EXPECT_TRUE(delegate().ui().trusted());
    EXPECT_EQ(hotKeys.keyCodes(), (std::map<std::uint32_t, std::uint32_t>{{A::registerLeft, 18}, {A::leftNext, 19}}));
}

// At a later login the guide, shown once already, stays closed: the window manager's arrival
// alone starts the event tap and registers the shortcuts again, with no menu opened.
TEST_F(AppDelegateTest, StartedWithoutAWindowManagerAfterTheGuideWasShownTheManagersArrivalStartsTheTap) {
    nlohmann::json document = shortcuts();
    document[AccessibilityGuide::shownKey] = true;
    defaults(document);
    desktop.setTrusted(false);
    started();
    mainQueue.drain();
    EXPECT_FALSE(delegate().ui().tapRunning());
    EXPECT_EQ(count("EVENT TAP: "), 0u);
    EXPECT_TRUE(eventually([&] { return count("RESTORE: waiting for a window manager") == 1; }));
    hotKeys.registered.clear();

    desktop.setTrusted(true);
    EXPECT_TRUE(eventually([&] { return delegate().ui().tapRunning(); }));
    // The launch restore that waited for the manager runs then.
    EXPECT_TRUE(eventually([&] { return count("RESTORE: 0 restored, 0 kept for later, 0 dropped") == 1; }));
    EXPECT_TRUE(delegate().ui().trusted());
    EXPECT_EQ(count("EVENT TAP: STARTED"), 1u);
    EXPECT_EQ(hotKeys.keyCodes(), (std::map<std::uint32_t, std::uint32_t>{{A::registerLeft, 18}, {A::leftNext, 19}}));
}

}  // namespace
}  // namespace pivora

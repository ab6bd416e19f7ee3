// The settings window's observable state and the shell's actions for it.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QSignalSpy>

#include "settings-window/settings_actions.h"
#include "settings-window/ui_state.h"

namespace pivora {
namespace {

TEST(UIStateTest, StartsEmptyWithThePermissionAsGiven) {
    const UIState state(true);
    EXPECT_EQ(state.snapshot(), SlotSnapshot{});
    EXPECT_EQ(state.dropHover(), std::nullopt);
    EXPECT_EQ(state.rowDragSource(), std::nullopt);
    EXPECT_EQ(state.recording(), std::nullopt);
    EXPECT_TRUE(state.trusted());
    EXPECT_FALSE(state.tapRunning());
    EXPECT_TRUE(state.monitors().empty());
    EXPECT_EQ(state.temporaryMainID(), std::nullopt);
    EXPECT_EQ(state.openDragID(), std::nullopt);
    EXPECT_TRUE(state.openWindows().empty());
    EXPECT_FALSE(UIState(false).trusted());
}

struct FieldCase {
    const char* name;
    void (UIState::*changed)();
    std::function<void(UIState&)> setInitial;  // the value the state starts with
    std::function<void(UIState&)> setOther;
    std::function<bool(const UIState&)> holdsOther;
};

class UIStateFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(UIStateFieldTest, SignalsEachChangeOnceWithTheNewValueInPlace) {
    const FieldCase& c = GetParam();
    UIState state(false);
    QSignalSpy spy(&state, c.changed);
    bool newValueSeen = false;
    QObject::connect(&state, c.changed, [&] { newValueSeen = c.holdsOther(state); });

    c.setInitial(state);
    EXPECT_EQ(spy.count(), 0);

    c.setOther(state);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(c.holdsOther(state));
    EXPECT_TRUE(newValueSeen);

    c.setOther(state);
    EXPECT_EQ(spy.count(), 1);
    c.setInitial(state);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(c.holdsOther(state));
}

const SlotKey someSlot{"display-a", SlotID{1}};

MonitorInfo someMonitor() {
    MonitorInfo monitor;
    monitor.id = "display-a";
    monitor.name = "A";
    return monitor;
}

OpenWindow someOpenWindow() {
    OpenWindow window;
    window.id = 7;
    window.appName = "Editor";
    return window;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UIStateFieldTest,
    ::testing::Values(
        FieldCase{"Snapshot", &UIState::snapshotChanged, [](UIState& s) { s.setSnapshot({}); },
                  [](UIState& s) {
                      s.setSnapshot(SlotSnapshot{.slots = {{someSlot, {}}}, .unrestored = {}});
                  },
                  [](const UIState& s) { return s.snapshot().slots.contains(someSlot); }},
        FieldCase{"DropHover", &UIState::dropHoverChanged, [](UIState& s) { s.setDropHover(std::nullopt); },
                  [](UIState& s) { s.setDropHover(SlotID{2}); },
                  [](const UIState& s) { return s.dropHover() == SlotID{2}; }},
        FieldCase{"RowDragSource", &UIState::rowDragSourceChanged, [](UIState& s) { s.setRowDragSource(std::nullopt); },
                  [](UIState& s) { s.setRowDragSource(someSlot); },
                  [](const UIState& s) { return s.rowDragSource() == someSlot; }},
        FieldCase{"Recording", &UIState::recordingChanged, [](UIState& s) { s.setRecording(std::nullopt); },
                  [](UIState& s) { s.setRecording(HotKeyAction::leftNext); },
                  [](const UIState& s) { return s.recording() == HotKeyAction::leftNext; }},
        FieldCase{"Trusted", &UIState::trustedChanged, [](UIState& s) { s.setTrusted(false); },
                  [](UIState& s) { s.setTrusted(true); }, [](const UIState& s) { return s.trusted(); }},
        FieldCase{"TapRunning", &UIState::tapRunningChanged, [](UIState& s) { s.setTapRunning(false); },
                  [](UIState& s) { s.setTapRunning(true); }, [](const UIState& s) { return s.tapRunning(); }},
        FieldCase{"Monitors", &UIState::monitorsChanged, [](UIState& s) { s.setMonitors({}); },
                  [](UIState& s) { s.setMonitors({someMonitor()}); },
                  [](const UIState& s) { return s.monitors().size() == 1; }},
        FieldCase{"TemporaryMainID", &UIState::temporaryMainIDChanged,
                  [](UIState& s) { s.setTemporaryMainID(std::nullopt); },
                  [](UIState& s) { s.setTemporaryMainID("display-a"); },
                  [](const UIState& s) { return s.temporaryMainID() == "display-a"; }},
        FieldCase{"OpenDragID", &UIState::openDragIDChanged, [](UIState& s) { s.setOpenDragID(std::nullopt); },
                  [](UIState& s) { s.setOpenDragID(42); }, [](const UIState& s) { return s.openDragID() == 42u; }},
        FieldCase{"OpenWindows", &UIState::openWindowsChanged, [](UIState& s) { s.setOpenWindows({}); },
                  [](UIState& s) { s.setOpenWindows({someOpenWindow()}); },
                  [](const UIState& s) { return s.openWindows() == std::vector{someOpenWindow()}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsActionsTest, AValueNobodyFilledInCanStillBeCalled) {
    const SettingsActions actions;
    const Uuid id = Uuid::generate();
    EXPECT_NO_THROW({
        actions.move(id, someSlot);
        actions.remove(id);
        actions.moveAt(id, someSlot, 0);
        actions.reorder(someSlot, {0}, 1);
        actions.startRecording(HotKeyAction::leftNext);
        actions.clearHotkey(HotKeyAction::leftNext);
        actions.resetHotkeys();
        actions.unregisterDisplay("display-a");
    });
    EXPECT_TRUE(static_cast<bool>(actions.assignOpen));
}

}  // namespace
}  // namespace pivora

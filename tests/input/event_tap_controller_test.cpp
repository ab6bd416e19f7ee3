// The event tap's controller on the simulated tap and a virtual clock: what reaches the main
// thread, what is kept from the applications, starting, and the configuration hand-over.
#include "input/event_tap_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/sim/sim_event_tap.h"
#include "desktop/sim/virtual_clock.h"
#include "support/log_capture.h"
#include "support/manual_main_queue.h"

namespace pivora {
namespace {

namespace F = EventFlag;

const SlotKey left{"main", SlotID{0}};
constexpr Point overLeft{100, 100};

struct Forwarded {
    MouseKind kind;
    Point point;
    EventFlags flags;
    friend bool operator==(const Forwarded&, const Forwarded&) = default;
};

class EventTapControllerTest : public ::testing::Test {
protected:
    EventTapControllerTest() {
        controller_ =
            EventTapController::create({.tap = tap,
                                        .clock = clock,
                                        .scheduler = clock,
                                        .log = logs.log(),
                                        .postToMain = [this](auto block) { mainQueue.post(std::move(block)); },
                                        .markMoment =
                                            [this](std::uint32_t inputTime) {
                                                return InputMoment{++marked, inputTime};
                                            },
                                        .switchSlot =
                                            [this](const SlotKey& key, bool forward) {
                                                switches.push_back(SlotSwitch{key, forward});
                                            }});
        controller_->onWheelMonitor = [this](bool forward) { displaySteps.push_back(forward); };
        controller_->onMouse = [this](MouseKind kind, Point point, EventFlags flags,
                                      std::optional<InputMoment> moment) {
            forwarded.push_back({kind, point, flags});
            moments.push_back(moment);
        };
        configure(MouseSwitchMode::option, MonitorSwitchMode::rightButton);
        tap.setPointer(overLeft, {});
    }

    void configure(MouseSwitchMode mode, MonitorSwitchMode monitorMode) {
        controller_->setConfig({.mode = mode,
                                .monitorMode = monitorMode,
                                .slotFrames = {{{left, {0, 0, 900, 1000}}}},
                                .slotCounts = {{left, 3}}});
    }

    bool deliver(TapEventKind kind, EventFlags flags = 0, int lines = 0, std::uint32_t time = 0) {
        return tap.deliver({.kind = kind, .flags = flags, .lines = lines, .time = time});
    }
    bool wheel(EventFlags flags, int lines = -1) { return deliver(TapEventKind::wheel, flags, lines); }

    SimEventTap tap;
    VirtualClock clock;
    LogCapture logs;
    ManualMainQueue mainQueue;
    std::shared_ptr<EventTapController> controller_;
    std::vector<SlotSwitch> switches;
    std::vector<bool> displaySteps;
    std::vector<Forwarded> forwarded;
    std::vector<std::optional<InputMoment>> moments;  // of each forwarded event
    std::uint64_t marked = 0;
};

TEST_F(EventTapControllerTest, StartsOnceAndHandsTheModifierTriggersToTheTap) {
    EXPECT_EQ(tap.swallowedModifiers(), F::option);
    ASSERT_TRUE(controller_->start());
    EXPECT_TRUE(controller_->start());
    EXPECT_EQ(tap.startsSucceeded(), 1);

    configure(MouseSwitchMode::leftButton, MonitorSwitchMode::control);
    EXPECT_EQ(tap.swallowedModifiers(), F::control);
}

TEST_F(EventTapControllerTest, AFailedStartLogsWhyAndTheNextOneTriesAgain) {
    tap.setStartFailure("the X display has no XInput 2.1");
    EXPECT_FALSE(controller_->start());
    EXPECT_EQ(logs.messages(), std::vector<std::string>{"EVENT TAP: the X display has no XInput 2.1"});

    tap.setStartFailure(std::nullopt);
    EXPECT_TRUE(controller_->start());
    EXPECT_TRUE(tap.running());
}

TEST_F(EventTapControllerTest, AWheelSwitchIsSwallowedAndHandedOnFromTheTapsThread) {
    ASSERT_TRUE(controller_->start());
    EXPECT_TRUE(wheel(F::option));
    EXPECT_EQ(switches, (std::vector<SlotSwitch>{{left, true}}));
    EXPECT_TRUE(mainQueue.empty()) << "the main thread has no part in a switch";

    // The rate limit runs on the clock it was given.
    EXPECT_TRUE(wheel(F::option, 1));
    clock.advance(std::chrono::milliseconds(120));
    EXPECT_TRUE(wheel(F::option, 1));
    EXPECT_EQ(switches, (std::vector<SlotSwitch>{{left, true}, {left, false}}));
}

TEST_F(EventTapControllerTest, AButtonTriggerSwitchesButCannotKeepTheStepFromTheWindow) {
    configure(MouseSwitchMode::option, MonitorSwitchMode::rightButton);
    ASSERT_TRUE(controller_->start());
    tap.setPointer(overLeft, {.right = true});
    deliver(TapEventKind::rightDown);
    EXPECT_FALSE(wheel(0));
    mainQueue.drain();
    EXPECT_EQ(displaySteps, std::vector<bool>{true});
    EXPECT_TRUE(switches.empty());
    EXPECT_TRUE(forwarded.empty()) << "right presses only arm the wheel";
}

// A step sooner than 16 ms after the last one forwarded waits out the interval, and only
// the newest waiting one goes: the main thread hears where a drag came to rest, and never
// an older place after a newer event.
TEST_F(EventTapControllerTest, LeftDragsAreForwardedAtMostEvery16msEndingWhereTheyRest) {
    ASSERT_TRUE(controller_->start());
    deliver(TapEventKind::motion);
    EXPECT_EQ(tap.pointerReads(), 0) << "a move without the left button asks the desktop nothing";

    using K = MouseKind;
    deliver(TapEventKind::leftDown, F::shift);
    // Moves at 5, 10, ... 100 ms, then the hand rests.
    for (int i = 1; i <= 20; ++i) {
        clock.advance(std::chrono::milliseconds(5));
        tap.setPointer({100.0 + i, 100}, {.left = true});
        deliver(TapEventKind::motion, F::shift);
    }
    clock.advance(std::chrono::milliseconds(16));
    mainQueue.drain();
    ASSERT_EQ(forwarded.front(), (Forwarded{K::down, overLeft, F::shift}));
    const std::size_t drags = std::ranges::count(forwarded, K::dragged, &Forwarded::kind);
    EXPECT_GE(drags, 5u);
    EXPECT_LE(drags, 7u) << "one step in 16 ms at most";
    EXPECT_EQ(forwarded.back(), (Forwarded{K::dragged, {120, 100}, F::shift})) << "the resting place";

    // A release overtakes the step still waiting (the second of two at one instant).
    forwarded.clear();
    for (const double x : {130, 131}) {
        tap.setPointer({x, 100}, {.left = true});
        deliver(TapEventKind::motion, F::shift);
    }
    deliver(TapEventKind::leftUp);
    clock.advance(std::chrono::milliseconds(32));
    mainQueue.drain();
    ASSERT_FALSE(forwarded.empty());
    EXPECT_EQ(forwarded.back(), (Forwarded{K::up, {131, 100}, 0}));
    EXPECT_EQ(std::ranges::count(forwarded, Point{131, 100}, &Forwarded::point), 1);
}

// The main thread may come to a press when the window manager has moved the window away:
// the desktop is kept as it was when the tap saw the button, not when the block runs, and
// by the button's own time, for a tap that came to it late.
TEST_F(EventTapControllerTest, APressAndItsReleaseCarryTheDesktopOfTheirInstant) {
    ASSERT_TRUE(controller_->start());
    deliver(TapEventKind::leftDown, 0, 0, 5000);
    clock.advance(std::chrono::milliseconds(20));
    deliver(TapEventKind::motion);
    deliver(TapEventKind::leftUp, 0, 0, 5020);
    EXPECT_EQ(marked, 2u) << "kept on the tap's thread, before the main thread runs";
    mainQueue.drain();
    EXPECT_EQ(moments,
              (std::vector<std::optional<InputMoment>>{InputMoment{1, 5000}, std::nullopt, InputMoment{2, 5020}}));
}

TEST_F(EventTapControllerTest, ModifierChangesAreForwardedOnlyWhileTheLeftButtonIsDown) {
    ASSERT_TRUE(controller_->start());
    deliver(TapEventKind::flagsChanged, F::command);
    deliver(TapEventKind::leftDown);
    deliver(TapEventKind::flagsChanged, F::command | F::shift);
    deliver(TapEventKind::leftUp);
    deliver(TapEventKind::flagsChanged, 0);
    mainQueue.drain();
    EXPECT_EQ(forwarded, (std::vector<Forwarded>{{MouseKind::down, overLeft, 0},
                                                 {MouseKind::flags, overLeft, F::command | F::shift},
                                                 {MouseKind::up, overLeft, 0}}));
}

TEST_F(EventTapControllerTest, TheFirstRightButtonSwitchOfAGestureClosesAnOpenContextMenuOnce) {
    configure(MouseSwitchMode::rightButton, MonitorSwitchMode::off);
    ASSERT_TRUE(controller_->start());
    tap.setContextMenuOpen(true);
    tap.setPointer(overLeft, {.right = true});
    deliver(TapEventKind::rightDown);
    wheel(0);
    tap.setContextMenuOpen(true);
    clock.advance(std::chrono::milliseconds(200));
    wheel(0);
    // A new gesture without a menu open logs nothing.
    tap.setContextMenuOpen(false);
    deliver(TapEventKind::rightUp);
    deliver(TapEventKind::rightDown);
    clock.advance(std::chrono::milliseconds(200));
    wheel(0);
    mainQueue.drain();
    EXPECT_EQ(switches.size(), 3u);
    EXPECT_EQ(tap.escapesSent(), 1);
    EXPECT_EQ(logs.messages(),
              std::vector<std::string>{"WHEEL: context menu open during right-button switch → closed with Escape"});
}

TEST_F(EventTapControllerTest, AnOpenContextMenuThatCouldNotBeClosedIsLoggedWithTheReason) {
    configure(MouseSwitchMode::rightButton, MonitorSwitchMode::off);
    ASSERT_TRUE(controller_->start());
    tap.setContextMenuOpen(true);
    tap.setEscapeFailure("the X display has no XTEST extension");
    tap.setPointer(overLeft, {.right = true});
    deliver(TapEventKind::rightDown);
    wheel(0);
    mainQueue.drain();
    EXPECT_EQ(switches.size(), 1u) << "the switch goes on";
    EXPECT_EQ(tap.escapesSent(), 0);
    EXPECT_EQ(logs.messages(), std::vector<std::string>{"WHEEL: context menu during right-button switch not closed: "
                                                        "the X display has no XTEST extension"});
}

TEST_F(EventTapControllerTest, AGoneControllerStopsTheTapAndItsPostedWorkDoesNothing) {
    ASSERT_TRUE(controller_->start());
    deliver(TapEventKind::leftDown);
    controller_.reset();
    EXPECT_FALSE(tap.running());
    mainQueue.drain();
    EXPECT_TRUE(forwarded.empty());
}

}  // namespace
}  // namespace pivora

// The wheel rules as one table of gestures: button presses and wheel steps at given times,
// and what each step comes to (kept from the application, a slot switched, the display
// stepped, a context menu closed).
#include "input/wheel_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pivora {
namespace {

using Mouse = MouseSwitchMode;
using Monitor = MonitorSwitchMode;
namespace F = EventFlag;

// The slots share the display name "main" and differ only in their SlotID. Every switch the table
// expects is on this one, as it is the only slot counted with windows.
const SlotKey left{"main", SlotID{0}};
const SlotKey right{"main", SlotID{1}};
// It has a frame but no entry in slotCounts, so the table can tell a slot with no known count from
// one counted as empty. Both must let the wheel pass under a modifier trigger.
const SlotKey third{"main", SlotID{2}};

// Left holds three windows, right none, the third slot is not counted at all; a gap of 60
// lies between left and right.
constexpr Point overLeft{100, 100};
// Inside the frame of `right`, which spans x 960 to 1860 and has a count of 0.
constexpr Point overRight{1000, 100};
// `third` covers y 1000 to 1200, so this point hits a slot frame although no count exists for it.
constexpr Point overThird{100, 1100};
// `left` ends at x 900 and `right` starts at x 960, so x 930 lies in no slot frame.
constexpr Point overGap{930, 100};

// The frames and counts are the same for every case, so two cases can differ only in their
// triggers and their steps. Changing a frame here means checking the four points above again.
TapConfig configOf(Mouse mode, Monitor monitorMode) {
    return {.mode = mode,
            .monitorMode = monitorMode,
            .slotFrames = {{{left, {0, 0, 900, 1000}}, {right, {960, 0, 900, 1000}}, {third, {0, 1000, 900, 200}}}},
            .slotCounts = {{left, 3}, {right, 0}}};
}

// These stand for what the desktop reports as held at the moment of a wheel step. They are
// separate from the presses the gesture has seen, and some cases make the two disagree on purpose.
constexpr MouseButtons none{};
constexpr MouseButtons leftHeld{.left = true};
constexpr MouseButtons rightHeld{.right = true};
constexpr MouseButtons bothHeld{.left = true, .right = true};

// A button event, or a wheel step with what it must come to.
struct Step {
    // Milliseconds from the start of the case. Only wheel steps use it: the rate limits are probed
    // with gaps such as 100 and 130 for slots, or 150 and 180 for the display.
    int atMs = 0;
    std::optional<TapEventKind> button{};  // set: a press or release, nothing else
    // Negative is a step down, which switches forward or steps the display with `true`; positive
    // is up and gives the opposite; 0 is a sideways step, swallowed while a trigger is armed but
    // without effect.
    int lines = -1;
    // The default is over a slot with windows, so a step that names no point and still switches
    // nothing is held back by something other than its place.
    Point point = overLeft;
    EventFlags flags = 0;
    MouseButtons buttons = none;
    // Expected of a wheel step:
    bool swallow = false;
    // Left unset, the step must switch no slot; the comparison is exact, so an unexpected switch
    // fails as well.
    std::optional<SlotSwitch> slotSwitch{};
    // Three outcomes: unset for no display step, `true` for a step down, `false` for a step up.
    std::optional<bool> displayStep{};
    // Expected only at the first switch or display step of a gesture in which the right button is
    // down; later steps of the same gesture leave it false.
    bool closeMenu = false;
};

// The time only places the press in the sequence for the reader, since the loop hands nothing but
// the kind to afterButton.
Step press(int atMs, TapEventKind kind) { return {.atMs = atMs, .button = kind}; }

struct Case {
    std::string name;
    Mouse mode;
    Monitor monitorMode;
    // Order matters, because each step starts from the gesture the one before it left behind.
    std::vector<Step> steps;
};

// The flag is the direction: `true` goes forward, `false` backward.
const SlotSwitch leftForward{left, true};
const SlotSwitch leftBack{left, false};

// clang-format off
const std::vector<Case> cases = {
    {"option down over a slot with windows switches it forward", Mouse::option, Monitor::rightButton, {
        {.flags = F::option, .swallow = true, .slotSwitch = leftForward}}},
    {"option up switches it backward; other modifiers held too do not matter", Mouse::option, Monitor::off, {
        {.lines = 1, .flags = F::option | F::shift, .swallow = true, .slotSwitch = leftBack}}},
    {"without the trigger the step passes", Mouse::option, Monitor::rightButton, {
        {.flags = F::command}}},
    {"a sideways step is swallowed and switches nothing, nor counts for the rate limit", Mouse::option, Monitor::off, {
        {.atMs = 0, .lines = 0, .flags = F::option, .swallow = true},
        {.atMs = 50, .flags = F::option, .swallow = true, .slotSwitch = leftForward}}},
    {"two notches 100 ms apart switch once; one 130 ms after the switch switches again", Mouse::option, Monitor::off, {
        {.atMs = 0, .flags = F::option, .swallow = true, .slotSwitch = leftForward},
        {.atMs = 100, .flags = F::option, .swallow = true},
        {.atMs = 130, .flags = F::option, .swallow = true, .slotSwitch = leftForward}}},
    {"an empty slot, an uncounted slot and the gap pass with a modifier trigger, also after a switch", Mouse::option, Monitor::off, {
        {.atMs = 0, .flags = F::option, .swallow = true, .slotSwitch = leftForward},
        {.atMs = 200, .point = overRight, .flags = F::option},
        {.atMs = 400, .point = overThird, .flags = F::option},
        {.atMs = 600, .point = overGap, .flags = F::option}}},
    {"with the right button, after a switch the gap and an empty slot are swallowed until the release", Mouse::rightButton, Monitor::off, {
        press(0, TapEventKind::rightDown),
        {.atMs = 10, .point = overGap, .buttons = rightHeld},
        {.atMs = 20, .buttons = rightHeld, .swallow = true, .slotSwitch = leftForward, .closeMenu = true},
        {.atMs = 200, .point = overGap, .buttons = rightHeld, .swallow = true},
        {.atMs = 400, .point = overRight, .buttons = rightHeld, .swallow = true},
        {.atMs = 600, .buttons = rightHeld, .swallow = true, .slotSwitch = leftForward},
        press(700, TapEventKind::rightUp),
        {.atMs = 800, .point = overGap}}},
    {"a new right-button gesture closes a context menu again at its first switch", Mouse::rightButton, Monitor::off, {
        press(0, TapEventKind::rightDown),
        {.atMs = 10, .buttons = rightHeld, .swallow = true, .slotSwitch = leftForward, .closeMenu = true},
        press(20, TapEventKind::rightUp),
        press(30, TapEventKind::rightDown),
        {.atMs = 200, .buttons = rightHeld, .swallow = true, .slotSwitch = leftForward, .closeMenu = true}}},
    {"the left button held switches, closing no menu", Mouse::leftButton, Monitor::rightButton, {
        press(0, TapEventKind::leftDown),
        {.atMs = 10, .buttons = leftHeld, .swallow = true, .slotSwitch = leftForward},
        {.atMs = 20, .point = overGap, .buttons = leftHeld, .swallow = true}}},
    {"a release the tap missed ends the gesture: the step passes and the next one too", Mouse::leftButton, Monitor::off, {
        press(0, TapEventKind::leftDown),
        {.atMs = 10, .buttons = leftHeld, .swallow = true, .slotSwitch = leftForward},
        {.atMs = 200, .point = overGap, .buttons = none},
        {.atMs = 400, .buttons = leftHeld}}},
    {"the desktop's button alone does not arm: the tap must have seen the press", Mouse::rightButton, Monitor::bothButtons, {
        {.buttons = bothHeld}}},
    {"both triggers armed: the display steps and no slot switches", Mouse::option, Monitor::rightButton, {
        press(0, TapEventKind::rightDown),
        {.atMs = 10, .flags = F::option, .buttons = rightHeld, .swallow = true, .displayStep = true, .closeMenu = true},
        {.atMs = 300, .lines = 1, .flags = F::option, .buttons = rightHeld, .swallow = true, .displayStep = false}}},
    {"display steps at least 180 ms apart, anywhere, sideways swallowed", Mouse::option, Monitor::control, {
        {.atMs = 0, .point = overGap, .flags = F::control, .swallow = true, .displayStep = true},
        {.atMs = 150, .flags = F::control, .swallow = true},
        {.atMs = 170, .lines = 0, .flags = F::control, .swallow = true},
        {.atMs = 180, .flags = F::control, .swallow = true, .displayStep = true}}},
    {"both buttons step the display only while both are down", Mouse::option, Monitor::bothButtons, {
        press(0, TapEventKind::leftDown),
        {.atMs = 10, .buttons = leftHeld},
        press(20, TapEventKind::rightDown),
        {.atMs = 30, .buttons = bothHeld, .swallow = true, .displayStep = true, .closeMenu = true},
        {.atMs = 300, .flags = F::option, .buttons = leftHeld, .swallow = true, .slotSwitch = leftForward}}},
    {"slot switches and display steps keep separate rate limits", Mouse::option, Monitor::shift, {
        {.atMs = 0, .flags = F::option, .swallow = true, .slotSwitch = leftForward},
        {.atMs = 10, .flags = F::shift, .swallow = true, .displayStep = true}}},
    {"both off: nothing is ever armed", Mouse::off, Monitor::off, {
        press(0, TapEventKind::rightDown),
        {.atMs = 10, .flags = F::heldModifiers, .buttons = rightHeld}}},
};
// clang-format on

TEST(WheelRulesTest, Gestures) {
    // Step times are offsets from one fixed instant, so no real clock is read and the gaps are
    // exact: a step at 130 is decided 130 ms after one at 0, however slowly the test runs.
    const SteadyTime start{std::chrono::hours(1)};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const TapConfig config = configOf(each.mode, each.monitorMode);
        // A fresh gesture for each case, or an armed button or a running rate limit would leak
        // from one case into the next.
        WheelGesture gesture;
        for (std::size_t i = 0; i < each.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = each.steps[i];
            if (step.button) {
                // A press or release changes nothing but the gesture. This is how a button gets
                // armed: the case with both buttons held but no press seen expects the wheel to
                // pass.
                gesture = afterButton(gesture, *step.button);
                // The expected fields of a button step are never compared, so setting them on one
                // would test nothing.
                continue;
            }
            // The held buttons go in beside the gesture, so a release the tap missed shows up
            // here. In that case the step at 200 ms reports no button and passes, and the one at
            // 400 ms passes too although the button is reported held, since no new press was seen.
            const WheelOutcome outcome = decideWheel(config,
                                                     {.buttons = step.buttons,
                                                      .flags = step.flags,
                                                      .point = step.point,
                                                      .lines = step.lines,
                                                      .now = start + std::chrono::milliseconds(step.atMs)},
                                                     gesture);
            EXPECT_EQ(outcome.swallow, step.swallow);
            EXPECT_EQ(outcome.slotSwitch, step.slotSwitch);
            EXPECT_EQ(outcome.displayStep, step.displayStep);
            EXPECT_EQ(outcome.closeContextMenu, step.closeMenu);
            // Carries the rate limits, the armed buttons and the closed menu to the next step.
            // Without it, the notch at 100 ms would switch again instead of only being swallowed.
            gesture = outcome.gesture;
        }
    }
}

// Checks which modifier flags a configuration yields: a button trigger adds none, and two modifier
// triggers are joined, so command with control gives both flags.
TEST(WheelRulesTest, OnlyModifierTriggersAreHeldBack) {
    struct Row {
        Mouse mode;
        Monitor monitorMode;
        EventFlags held;
    };
    // Row is spelled out in each element because a bare nested brace list would give the loop no
    // type to deduce.
    for (const Row& row :
         {Row{Mouse::leftButton, Monitor::rightButton, 0}, Row{Mouse::rightButton, Monitor::bothButtons, 0},
          Row{Mouse::option, Monitor::rightButton, F::option},
          Row{Mouse::command, Monitor::control, F::command | F::control}, Row{Mouse::off, Monitor::shift, F::shift},
          Row{Mouse::off, Monitor::off, 0}}) {
        // The rows have no name, so the two modes' raw values identify a failing one.
        SCOPED_TRACE(std::string(row.mode.rawValue()) + "/" + std::string(row.monitorMode.rawValue()));
        EXPECT_EQ(swallowedModifiers(configOf(row.mode, row.monitorMode)), row.held);
    }
}

}  // namespace
}  // namespace pivora

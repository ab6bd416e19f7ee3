// Switching on the simulated desktop: which window comes next, whether the keyboard focus
// stays with the user, windows that went away or cannot be shown, and slots whose shown
// window was unknown.
#include <gtest/gtest.h>

#include <future>

#include "switch_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

constexpr std::int32_t editorPid = 100;
constexpr std::int32_t mailPid = 200;
constexpr std::int32_t paintPid = 300;

// Left: Editor "Draft", "Notes", "Plan" (Plan in front); Right: Mail "Inbox".
class SwitchingTest : public SwitchFixture {
protected:
    void SetUp() override {
        addApp(editorPid, "Editor");
        addApp(mailPid, "Mail");
        inbox = place(right, mailPid, "Mail", "Inbox");
        draft = place(left, editorPid, "Editor", "Draft");
        notes = place(left, editorPid, "Editor", "Notes");
        plan = place(left, editorPid, "Editor", "Plan");
        onWorker([&] { model().setCurrent(left, 2); });
    }

    std::uint32_t inbox = 0, draft = 0, notes = 0, plan = 0;
};

// ---- Which window comes next ----

TEST_F(SwitchingTest, CyclesForwardAndBackwardWhileTheFocusStaysInTheOtherSlot) {
    desktop.activate(inbox);
    desktop.clearRequests();
    takeLines();

    struct Step {
        bool forward;
        std::uint32_t shown;
        std::int64_t index;
    };
    const Step steps[] = {{true, draft, 0}, {true, notes, 1}, {true, plan, 2}, {false, notes, 1}, {false, draft, 0}};
    std::int64_t gen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("switch #" + std::to_string(gen + 1));
        cycleAndVerify(left, step.forward);
        ++gen;
        const Lines lines = takeLines();
        EXPECT_EQ(frontAt(leftFrame), step.shown);
        EXPECT_EQ(current(left), step.index);
        EXPECT_EQ(desktop.activeWindow(), inbox);
        EXPECT_EQ(resultOf(lines, gen).rfind("RESULT #" + std::to_string(gen) + ": PASS_SAMPLED", 0), 0u)
            << resultOf(lines, gen);
    }
    EXPECT_EQ(activations(), std::vector<SimRequest>{}) << "raised without activating";
}

TEST_F(SwitchingTest, CountsFromTheWindowVisibleNowNotFromTheStoredIndex) {
    // The user brought Draft up by hand; the model still says Plan.
    desktop.raise(draft);
    cycle(left, true);
    EXPECT_EQ(frontAt(leftFrame), notes);
    EXPECT_EQ(current(left), 1);
}

TEST_F(SwitchingTest, WithoutARegisteredWindowInFrontCountsFromTheStoredIndex) {
    addApp(paintPid, "Paint");
    addWindowAt(paintPid, "Sketch", leftFrame);  // unregistered, in front of the slot
    cycle(left, true);
    // From Plan (2), forward wraps around to Draft.
    EXPECT_EQ(current(left), 0);
    EXPECT_EQ(frontAt(leftFrame), draft);
}

TEST_F(SwitchingTest, WindowsOfOneApplicationOnOneFrameAreToldApartByTheirNumber) {
    // All three Editor windows share the slot's frame; only the window number says which
    // is in front. Without numbers the stored index has to do.
    desktop.raise(notes);
    cycle(left, true);
    EXPECT_EQ(current(left), 2) << "from Notes, the one really in front";

    desktop.setWindowNumbersHidden(true);
    desktop.raise(draft);
    cycle(left, true);
    EXPECT_EQ(current(left), 0) << "from the stored Plan, wrapping around";
}

// ---- Windows that leave the slot's centre uncovered, and full-screen windows ----

// Left: Editor "Draft", Player "Video" (a window that cannot grow to the slot), Editor
// "Notes" (in front); Right: Mail "Inbox".
struct SmallWindowCase {
    const char* name;
    Size videoMaximum;    // where the small window stands: at the slot's top-left corner
    bool numbersHidden;   // the windows are told apart by application and frame only
    bool focusInTheSlot;  // the user works in the slot: each switch activates
};

class SmallWindowTest : public SwitchFixture, public ::testing::WithParamInterface<SmallWindowCase> {};

TEST_P(SmallWindowTest, EveryPressShowsTheNextWindowWhateverItsSize) {
    constexpr std::int32_t playerPid = 400;
    addApp(editorPid, "Editor");
    addApp(mailPid, "Mail");
    addApp(playerPid, "Player");
    const auto inbox = place(right, mailPid, "Mail", "Inbox");
    const auto draft = place(left, editorPid, "Editor", "Draft");
    const Size maximum = GetParam().videoMaximum;
    const std::uint32_t video = desktop.addWindow(
        playerPid, {.title = "Video", .frame = {0, 0, maximum.width, maximum.height}, .maximumSize = maximum});
    registerWindow(left, video, "Player");
    ASSERT_FALSE(desktop.window(video)->frame.contains(leftFrame.center())) << "the fixture's point";
    const auto notes = place(left, editorPid, "Editor", "Notes");
    onWorker([&] { model().setCurrent(left, 2); });  // as its registration leaves it
    desktop.setWindowNumbersHidden(GetParam().numbersHidden);
    desktop.activate(GetParam().focusInTheSlot ? notes : inbox);
    takeLines();

    // The shown window is the front one of the slot's own windows, as the list stacks them.
    const auto shownInLeft = [&]() -> std::optional<std::int64_t> {
        for (const CGWin& window : WindowServer(desktop.windowList(), desktop.processes()).onScreen()) {
            if (window.number == draft || window.number == video || window.number == notes) return window.number;
        }
        return std::nullopt;
    };
    struct Step {
        bool forward;
        std::uint32_t shown;
    };
    const Step steps[] = {{true, draft},  {true, video},  {true, notes}, {true, draft},
                          {false, notes}, {false, video}, {false, draft}};
    std::int64_t gen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("switch #" + std::to_string(gen + 1));
        cycleAndVerify(left, step.forward);
        ++gen;
        const Lines lines = takeLines();
        EXPECT_EQ(shownInLeft(), step.shown);
        EXPECT_EQ(resultOf(lines, gen).rfind("RESULT #" + std::to_string(gen) + ": PASS_SAMPLED", 0), 0u)
            << resultOf(lines, gen);
        EXPECT_EQ(startingWith(lines, "  on_top detail"), Lines{});
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallWindowTest,
                         ::testing::Values(SmallWindowCase{"MaximumSizeFocusElsewhere", {600, 400}, false, false},
                                           SmallWindowCase{"MaximumSizeFocusInTheSlot", {600, 400}, false, true},
                                           // A 16:9 picture in a narrow, tall slot leaves its centre below it.
                                           SmallWindowCase{"WideAspectByFrameOnly", {960, 450}, true, false},
                                           SmallWindowCase{
                                               "WideAspectByFrameOnlyFocusInTheSlot", {960, 450}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchFixture, ATargetBehindASmallWindowOfItsSlotIsNotOnTop) {
    // Sketch's raise stops behind the front window, a small one of the same slot that
    // leaves the slot's centre to Sketch: the slot still shows the small one.
    constexpr std::int32_t playerPid = 400;
    addApp(mailPid, "Mail");
    addApp(paintPid, "Paint");
    addApp(playerPid, "Player");
    const auto inbox = place(right, mailPid, "Mail", "Inbox");
    const auto sketch = place(left, paintPid, "Paint", "Sketch", {.raiseLandsSecond = true});
    const std::uint32_t video =
        desktop.addWindow(playerPid, {.title = "Video", .frame = {0, 0, 600, 400}, .maximumSize = {600, 400}});
    registerWindow(left, video, "Player");
    desktop.activate(inbox);
    desktop.raise(video);  // in front of everything, without the focus
    takeLines();

    cycleAndVerify(left, true);
    const Lines lines = takeLines();

    EXPECT_EQ(stepsOf(lines),
              "  steps: target AXRaise (no activation)=0 → not on top → fallback FrontWindowOnly(target) OSStatus=0 → "
              "AXRaise target → FrontWindowOnly(working app) OSStatus=0 → working focus kept");
    EXPECT_EQ(frontAt(leftFrame), sketch);
    EXPECT_EQ(resultOf(lines, 1).rfind("RESULT #1: PASS_SAMPLED", 0), 0u) << resultOf(lines, 1);
}

// A video in full screen, where the user works, stands in front of both slots: a switch
// raises the slot's next window beneath it at once, as it always would, and says so.
TEST_F(SwitchingTest, AFullScreenWindowInFrontIsPassedOver) {
    constexpr std::int32_t playerPid = 400;
    addApp(playerPid, "Player");
    const std::uint32_t video =
        desktop.addWindow(playerPid, {.title = "Movie", .frame = {0, 0, 1920, 1080}, .fullScreen = true});
    desktop.activate(video);
    desktop.clearRequests();
    takeLines();

    cycleAndVerify(left, true);
    const Lines lines = takeLines();

    EXPECT_EQ(startingWith(lines, "  full screen in front: "),
              Lines{"  full screen in front: Player#" + std::to_string(video) +
                    "(0,0 1920x1080) — the slot's windows stack beneath it"});
    EXPECT_EQ(startingWith(lines, "  guard(Right) = "), Lines{"  guard(Right) = Mail#1001(960,0 960x1000)"});
    EXPECT_EQ(stepsOf(lines),
              "  steps: target AXRaise (no activation)=0 → on top without activation → working focus kept");
    EXPECT_EQ(resultOf(lines, 1).rfind("RESULT #1: PASS_SAMPLED", 0), 0u) << resultOf(lines, 1);
    // Up among the slot's windows, but the user sees the full-screen window before it.
    EXPECT_NE(resultOf(lines, 1).find(" | target_on_top=beneath full screen Player#" + std::to_string(video) +
                                      "(0,0 1920x1080) | focus=OK"),
              std::string::npos)
        << resultOf(lines, 1);
    EXPECT_EQ(activations(), std::vector<SimRequest>{});
    EXPECT_EQ(desktop.activeWindow(), video);
    EXPECT_EQ(frontAt(leftFrame), video) << "still in front, the user's window";
    EXPECT_EQ(current(left), 0);
}

// The user works in a window of the slot itself, full screen over the whole display: the
// switch is one in the user's own slot, and the chosen window comes in front of it.
TEST_F(SwitchingTest, UnderTheSlotsOwnFullScreenWindowTheChosenOneComesInFront) {
    constexpr std::int32_t playerPid = 400;
    addApp(playerPid, "Player");
    for (const std::int32_t pid : {editorPid, playerPid}) {
        SCOPED_TRACE(pid == editorPid ? "of the target's application" : "of another application");
        const std::uint32_t full = pid == editorPid ? plan : place(left, playerPid, "Player", "Movie");
        desktop.move(full, {0, 0, 1920, 1080});
        desktop.setFullScreen(full, true);
        desktop.activate(full);
        takeLines();

        cycleAndVerify(left, true);
        const Lines lines = takeLines();
        const std::optional<std::int64_t> chosen = frontAt(leftFrame);
        ASSERT_TRUE(chosen == draft || chosen == notes);
        EXPECT_EQ(desktop.activeWindow(), std::uint32_t(*chosen));
        const Lines working = startingWith(lines, "  working window: ");
        ASSERT_EQ(working.size(), 1u);
        EXPECT_TRUE(working[0].ends_with(" side=Left")) << working[0];
        const Lines results = startingWith(lines, "RESULT #");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NE(results[0].find(": PASS_SAMPLED"), std::string::npos) << results[0];
        EXPECT_NE(results[0].find(" | target_on_top=true | "), std::string::npos) << results[0];
        desktop.setFullScreen(full, false);
    }
}

// ---- Where the user works decides the activation ----

enum class Working { sameApplicationInTheSlot, unregisteredWindowOnTheSlot, none };

struct ActiveSideCase {
    const char* name;
    Working working;
    std::string stepsEnd;
};

class ActiveSideTest : public SwitchingTest, public ::testing::WithParamInterface<ActiveSideCase> {};

TEST_P(ActiveSideTest, TheChosenWindowBecomesActive) {
    switch (GetParam().working) {
        case Working::sameApplicationInTheSlot: desktop.activate(plan); break;
        case Working::unregisteredWindowOnTheSlot:
            addApp(paintPid, "Paint");
            desktop.activate(addWindowAt(paintPid, "Sketch", leftFrame));
            break;
        case Working::none: break;
    }
    takeLines();
    cycleAndVerify(left, true);
    const Lines lines = takeLines();

    // From Plan, visible or stored, to Draft.
    EXPECT_EQ(frontAt(leftFrame), draft);
    EXPECT_EQ(desktop.activeWindow(), draft);
    const std::string steps = stepsOf(lines);
    EXPECT_TRUE(steps.ends_with(GetParam().stepsEnd)) << steps;
    EXPECT_EQ(resultOf(lines, 1).rfind("RESULT #1: PASS_SAMPLED", 0), 0u) << resultOf(lines, 1);
}

INSTANTIATE_TEST_SUITE_P(
    WorkingWindows, ActiveSideTest,
    ::testing::Values(
        ActiveSideCase{"SameApplicationInTheSlot", Working::sameApplicationInTheSlot,
                       "target AXRaise=0 → activation skipped (before=Optional(true), now=Optional(true))"},
        ActiveSideCase{"UnregisteredWindowLyingOnTheSlot", Working::unregisteredWindowOnTheSlot,
                       "SetFrontProcessWithOptions(kSetFrontProcessFrontWindowOnly) OSStatus=0 → target "
                       "AXMain+AXRaise=0 (guard raise disabled)"},
        ActiveSideCase{"NoApplicationFrontmost", Working::none,
                       "GetProcessForPID OSStatus=0 → SetFrontProcessWithOptions(kSetFrontProcessFrontWindowOnly) "
                       "OSStatus=0 → target AXMain+AXRaise=0 (guard raise disabled)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchingTest, ARegisteredWindowDraggedToTheOtherSlotWorksWhereItLies) {
    desktop.activate(plan);
    desktop.move(plan, rightFrame);
    desktop.raise(draft);
    takeLines();
    cycle(left, true);
    const Lines lines = takeLines();
    EXPECT_EQ(startingWith(lines, "  working window position mismatch"),
              Lines{"  working window position mismatch: assigned=Left actual=Right → working side=Right"});
    EXPECT_EQ(desktop.activeWindow(), plan) << "the focus stays where the user works";
    EXPECT_EQ(frontAt(leftFrame), notes);
}

TEST_F(SwitchingTest, ATargetMovedOffItsSlotIsPutBackFirst) {
    desktop.activate(inbox);
    desktop.move(draft, {100, 100, 500, 500});
    takeLines();
    cycle(left, true);
    EXPECT_EQ(desktop.window(draft)->frame, leftFrame);
    EXPECT_TRUE(stepsOf(takeLines()).starts_with("  steps: realign target only → target AXRaise (no activation)=0"));
    EXPECT_EQ(frontAt(leftFrame), draft);
}

TEST_F(SwitchingTest, ATargetShortOfItsSlotByLessThanOneSizeStepIsNotPlacedAgain) {
    // A terminal in 7x23 cells: 137 by 43 of them are as near as it comes to 960x1000.
    const std::uint32_t term =
        desktop.addWindow(editorPid, {.title = "Term", .frame = {0, 0, 959, 989}, .sizeIncrement = {7, 23}});
    registerWindow(left, term, "Editor");
    desktop.activate(inbox);
    desktop.raise(draft);
    desktop.clearRequests();
    takeLines();

    cycle(left, false);

    EXPECT_EQ(frontAt(leftFrame), term);
    EXPECT_EQ(stepsOf(takeLines()),
              "  steps: target AXRaise (no activation)=0 → on top without activation → working focus kept");
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{SimRequest::raise(term)});
}

TEST_F(SwitchingTest, AWindowWiderThanItsSlotIsNotPlacedAgainWhereItsLastPlacementLeftIt) {
    const std::uint32_t wide =
        desktop.addWindow(editorPid, {.title = "Wide", .frame = {200, 50, 1200, 900}, .minimumSize = {1200, 400}});
    registerWindow(left, wide, "Editor");
    desktop.activate(inbox);
    const auto switchToWide = [&] {
        desktop.raise(draft);
        desktop.clearRequests();
        takeLines();
        cycle(left, false);
        EXPECT_EQ(frontAt(leftFrame), wide);
        return stepsOf(takeLines());
    };

    EXPECT_TRUE(switchToWide().starts_with("  steps: realign target only"));
    const Rect placed = desktop.window(wide)->frame;
    EXPECT_EQ(placed, (Rect{0, 0, 1200, 1000})) << "as near as its minimum width lets it come";

    EXPECT_EQ(switchToWide(),
              "  steps: target AXRaise (no activation)=0 → on top without activation → working focus kept")
        << "placed again, it would land where it is";
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{SimRequest::raise(wide)});

    desktop.move(wide, {300, 80, 1200, 1000});
    EXPECT_TRUE(switchToWide().starts_with("  steps: realign target only")) << "moved by the user, it goes back";
    EXPECT_EQ(desktop.window(wide)->frame, placed);
}

// ---- Raising without activation ----

// Left: Editor "Draft" in front of Paint "Sketch"; Right: Mail "Inbox", where the user works.
struct KeepFocusCase {
    const char* name;
    bool raiseLandsSecond;  // Sketch's raise stops behind the front window
    bool outboxInFront;     // a small Mail window stands in front of Inbox, off its centre
    std::string steps;
};

class KeepFocusTest : public SwitchFixture, public ::testing::WithParamInterface<KeepFocusCase> {};

TEST_P(KeepFocusTest, TheTargetComesUpAndTheFocusStaysOrComesBack) {
    addApp(editorPid, "Editor");
    addApp(mailPid, "Mail");
    addApp(paintPid, "Paint");
    const auto inbox = place(right, mailPid, "Mail", "Inbox");
    const auto sketch = place(left, paintPid, "Paint", "Sketch", {.raiseLandsSecond = GetParam().raiseLandsSecond});
    const auto draft = place(left, editorPid, "Editor", "Draft");
    desktop.activate(inbox);
    if (GetParam().outboxInFront) desktop.raise(addWindowAt(mailPid, "Outbox", {1700, 800, 200, 150}));
    desktop.raise(draft);  // in front of everything, without the focus
    takeLines();

    cycleAndVerify(left, true);
    const Lines lines = takeLines();

    EXPECT_EQ(frontAt(leftFrame), sketch);
    EXPECT_EQ(desktop.activeWindow(), inbox);
    EXPECT_EQ(stepsOf(lines), "  steps: target AXRaise (no activation)=0 → " + GetParam().steps);
    EXPECT_EQ(resultOf(lines, 1).rfind("RESULT #1: PASS_SAMPLED", 0), 0u) << resultOf(lines, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Raises, KeepFocusTest,
    ::testing::Values(KeepFocusCase{"OnTopAtOnce", false, false, "on top without activation → working focus kept"},
                      KeepFocusCase{"NotOnTopFallsBackToActivating", true, false,
                                    "not on top → fallback FrontWindowOnly(target) OSStatus=0 → AXRaise target → "
                                    "FrontWindowOnly(working app) OSStatus=0 → working focus kept"},
                      // Bringing Mail back activates its front window, Outbox: Inbox gets the focus back.
                      KeepFocusCase{
                          "LostFocusIsGivenBack", true, true,
                          "not on top → fallback FrontWindowOnly(target) OSStatus=0 → AXRaise target → "
                          "FrontWindowOnly(working app) OSStatus=0 → working focus lost (frontmost_now=Optional(true), "
                          "focusedWindow=false, focusedElementWindow=OTHER_WINDOW, diag_systemWide[err=0 app=Mail(200) "
                          "window=other]) → restore: AXMain+AXRaise+AXFocused(working)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Windows that went away or cannot be shown ----

TEST_F(SwitchingTest, AWindowClosedBeforeTheSwitchIsPrunedAndSkipped) {
    desktop.activate(inbox);
    cycleAndVerify(left, true);  // Draft
    takeLines();

    // Notes closes while the next switch waits: the switch's own pass finds it gone.
    std::promise<void> release;
    worker.async([released = release.get_future().share()] { released.wait_for(std::chrono::seconds(10)); });
    const auto frontPID = desktop.processes().frontmostApplication();
    std::promise<void> switched;
    worker.async([&] {
        manager->switcher().cycle(left, frames, frontPID, true);
        switched.set_value();
    });
    desktop.close(notes);
    release.set_value();
    switched.get_future().wait();
    onWorker([] {});
    const Lines lines = takeLines();

    EXPECT_EQ(lines.at(0),
              "PRUNE Left: window gone — Editor — ‹title› (no re-matching configured; AX reference invalid; process "
              "exists, start matches; trigger=switch)");
    EXPECT_EQ(startingWith(lines, "SWITCH #"), Lines{"SWITCH #2 Left → [2/2] Editor — ‹title›"});
    EXPECT_EQ(frontAt(leftFrame), plan);
}

TEST_F(SwitchingTest, UnavailableWindowsArePassedOver) {
    desktop.setMinimized(draft, true);
    takeLines();
    cycle(left, true);
    const Lines lines = takeLines();
    EXPECT_EQ(startingWith(lines, "CYCLE "), Lines{"CYCLE Left: skip unavailable [1] Editor — ‹title›"});
    EXPECT_EQ(current(left), 1);
    EXPECT_EQ(frontAt(leftFrame), notes);
}

TEST_F(SwitchingTest, ASlotWithNothingAvailableEndsInASkippedResultAndChangesNothing) {
    for (const auto window : {draft, notes, plan}) desktop.setMinimized(window, true);
    takeLines();
    takeSnapshots();
    cycle(left, true);
    runVerification();

    EXPECT_EQ(
        takeLines(),
        (Lines{"CYCLE Left: skip unavailable [1] Editor — ‹title›", "CYCLE Left: skip unavailable [2] Editor — ‹title›",
               "CYCLE Left: skip unavailable [3] Editor — ‹title›", "SWITCH #1 Left → [1/3] Editor — ‹title›",
               "  strategy=FRONT_WINDOW_ONLY_V1", "  guard(Right) = Mail#1001(960,0 960x1000)",
               "RESULT #1: SKIPPED — minimized; target app frontmost before=UNKNOWN | activation used=NO | "
               "guard disturbed=UNKNOWN | immediate restore used=NO | delayed restore used=NO | "
               "target_on_top=UNKNOWN | focus=UNKNOWN"}));
    EXPECT_EQ(current(left), 2);
    EXPECT_TRUE(takeSnapshots().empty());
    EXPECT_EQ(manager->model().generation(), 1) << "the switch still counts";
}

TEST_F(SwitchingTest, EmptyAndHiddenSlotsAreLeftAlone) {
    const SlotKey hidden{"main", SlotID{2}};
    const SlotKey empty{"main", SlotID{3}};
    registerWindow(hidden, addWindowAt(mailPid, "Archive", {0, 0, 400, 400}), "Mail");
    const auto archive = entries(hidden).at(0)->id;
    SlotFrames withEmpty = frames;
    withEmpty.items.push_back({empty, {0, 1000, 960, 200}});
    takeLines();

    onWorker([&] {
        manager->switcher().cycle(hidden, frames, std::nullopt, true);
        manager->switcher().cycle(empty, withEmpty, std::nullopt, true);
        manager->switcher().show(archive, frames, std::nullopt);
        manager->switcher().show(Uuid::generate(), frames, std::nullopt);
    });

    EXPECT_EQ(takeLines(), (Lines{"CYCLE Slot4(hidden): slot is empty",
                                  "SHOW: Mail — ‹title› is in hidden Slot3(hidden); move it to a visible slot first"}));
    EXPECT_EQ(manager->model().generation(), 0);
}

TEST_F(SwitchingTest, ShowRaisesTheNamedWindow) {
    desktop.activate(inbox);
    const Uuid notesID = entries(left).at(1)->id;
    onWorker([&] { manager->switcher().show(notesID, frames, mailPid); });
    EXPECT_EQ(frontAt(leftFrame), notes);
    EXPECT_EQ(current(left), 1);
    EXPECT_EQ(desktop.activeWindow(), inbox);
}

// ---- The main thread's notice of the raise ----

// A manager whose every block for the main thread carries the requests the desktop had
// received when it was posted.
class RaiseNoticeTest : public SwitchingTest {
protected:
    RaiseNoticeTest() {
        manager = SlotManager::create({worker, desktop, registry, log, redactor, [this](std::function<void()> block) {
                                           mainQueue.post([this, sent = desktop.requests(), block = std::move(block)] {
                                               sentWhenPosted = sent;
                                               block();
                                           });
                                       }});
    }

    // Switches the slot forward with a notice; the requests sent before each notice.
    std::vector<std::vector<SimRequest>> noticesOfSwitch(const SlotKey& slotKey, const SlotFrames& slotFrames) {
        std::vector<std::vector<SimRequest>> notices;
        onWorker([&] {
            manager->switcher().cycle(slotKey, slotFrames, desktop.processes().frontmostApplication(), true,
                                      [&] { notices.push_back(sentWhenPosted); });
        });
        mainQueue.drain();
        return notices;
    }

    std::vector<SimRequest> sentWhenPosted;
};

TEST_F(RaiseNoticeTest, ComesOnceTheTargetsRaiseHasBeenSentWhileTheFocusStaysElsewhereOrMoves) {
    for (const std::uint32_t working : {inbox, plan}) {
        SCOPED_TRACE(working == inbox ? "focus in the other slot" : "focus in the switched slot");
        desktop.activate(working);
        desktop.clearRequests();
        const std::uint32_t next = frontAt(leftFrame) == plan ? draft : notes;
        const auto notices = noticesOfSwitch(left, frames);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(std::ranges::find(notices[0], SimRequest::raise(next)), notices[0].end()) << notices[0].size();
        runVerification();
    }
}

TEST_F(RaiseNoticeTest, ComesOnceAlsoWhenTheSwitchRaisesNothing) {
    const SlotKey empty{"main", SlotID{3}};
    SlotFrames withEmpty = frames;
    withEmpty.items.push_back({empty, {0, 1000, 960, 200}});
    EXPECT_EQ(noticesOfSwitch(empty, withEmpty).size(), 1u) << "empty slot";
    for (const auto window : {draft, notes, plan}) desktop.setMinimized(window, true);
    desktop.clearRequests();
    const auto notices = noticesOfSwitch(left, frames);
    ASSERT_EQ(notices.size(), 1u) << "nothing available";
    EXPECT_EQ(notices[0], std::vector<SimRequest>{});
}

// ---- Slots whose shown window is unknown ----

struct SettleCase {
    const char* name;
    bool proofs;  // the entries know their window numbers
    bool empty;   // the unknown slot holds nothing
    Lines lines;
    bool stillUnknown;
    std::size_t snapshots;
};

class SettleTest : public SwitchingTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleTest, TheWindowProvenInFrontIsShownAgain) {
    const SlotKey unknownSlot = GetParam().empty ? SlotKey{"main", SlotID{3}} : left;
    onWorker([&] {
        if (GetParam().proofs) {
            for (const auto& entry : model().entries(left)) {
                entry->proof =
                    WindowProof{*desktop.accessibility().windowNumber(entry->element), entry->pid, {}, "test"};
            }
        }
        model().setCurrentUnknown(unknownSlot);
    });
    desktop.raise(notes);
    takeLines();
    takeSnapshots();

    // The shell settles right after every switch, here of the other slot.
    cycle(right, true);
    const Lines lines = takeLines();

    EXPECT_EQ(startingWith(lines, "SHOWN: "), GetParam().lines);
    const std::vector<SlotSnapshot> published = takeSnapshots();
    ASSERT_EQ(published.size(), GetParam().snapshots);
    const auto& items = published.back().slots.at(left);
    EXPECT_EQ(items.at(1).isCurrent, !GetParam().stillUnknown && !GetParam().empty);
    if (!GetParam().empty) {
        EXPECT_EQ(current(left), GetParam().stillUnknown ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SettleTest,
    ::testing::Values(
        SettleCase{"FrontProven", true, false, {"SHOWN: Left [2] is in front — shown window known again"}, false, 2},
        // Without window numbers nothing is proven: it stays unknown, quietly.
        SettleCase{"NotProvable", false, false, {}, true, 1}, SettleCase{"EmptySlot", false, true, {}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora

// The decision which window is in front of a stack of one application's windows at one
// frame: every refusal in the order the checks run, the proofs and how they end on the main
// window; then the check as the live environment runs and logs it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "log/log_redactor.h"
#include "persistence/registration_matcher.h"
#include "support/log_capture.h"

namespace pivora {

// GoogleTest finds this by argument-dependent lookup when an expectation on a StackFrontCheck
// fails, so it has to stay in `pivora` itself, outside the unnamed namespace. Without it a failure
// would print the value's raw bytes.
void PrintTo(const StackFrontCheck& check, std::ostream* out) {
    if (check.proven)
        *out << "proven CG#" << check.windowID << " handle " << check.element.window << " (" << check.text << ")";
    else *out << "refused: " << check.text;
}

namespace {

// Shared by the stack entries, the hits' pids and the question itself, so `pid + 1` in a row means
// another process.
constexpr std::int32_t pid = 500;
constexpr double start = 1'700'000'000.25;
const Rect frame{100, 50, 800, 600};

// Moves the frame sideways only, for rows that probe the tolerance: 3 points still count as the
// same frame, 3.5 do not.
Rect shifted(double dx) { return {frame.x + dx, frame.y, frame.width, frame.height}; }
Element window(std::uint32_t handle) { return Element::forWindow(pid, handle); }

// Two windows of the application at the frame, CG#11 in front; both halves of it hit
// window 1, which is the first of the two accessibility windows there. No main window.
StackFrontFacts provable() {
    // The baseline for every decision test: unchanged, it is proven, so a refusal comes from what
    // the row changed. If a new check is added to the decision, the facts it needs belong here, or
    // every proven case turns into a refusal.
    StackFrontFacts facts;
    // Ordered front to back, so entry 0 is the front window whose number a proof reports.
    facts.stackBefore = {{11, pid, frame}, {12, pid, frame}};
    facts.stackAfter = facts.stackBefore;
    facts.hits = {window(1), window(1)};
    facts.hitPIDs = {pid, pid};
    // The second window shares the frame with the first, so the frame alone cannot tell them
    // apart; it takes the hits to pick one.
    facts.axAtFrame = {{window(1), frame, true}, {window(2), frame, true}};
    facts.startBefore = start;
    facts.startAfter = start;
    return facts;
}

// Compares elements with plain equality, which suits elements built from the same handle. The test
// further down passes a looser comparison instead.
StackFrontCheck decide(const StackFrontFacts& facts) {
    return RegistrationMatcher::decideStackFront(pid, facts, [](const Element& a, const Element& b) { return a == b; });
}

// One way to spoil the provable facts, with the refusal it must lead to.
struct Case {
    const char* name;
    std::function<void(StackFrontFacts&)> change;
    std::string reason;
};

// Starts from fresh facts each time, so rows cannot affect one another. The comparison takes in
// the reason text, so being refused for the wrong reason is a failure too.
void expectRefused(const Case& c) {
    SCOPED_TRACE(c.name);
    StackFrontFacts facts = provable();
    c.change(facts);
    EXPECT_EQ(decide(facts), StackFrontCheck::refused(c.reason));
}

// The reasons are spelled out here in full, in the order of the checks, so a reworded message in
// the matcher has to be changed here as well.
const std::string noFront = "no matching CG window on screen";
// One text for several causes: a window gone, added, swapped with its neighbour, moved beyond the
// tolerance, or its number now owned by another process.
const std::string stackChanged = "CG stack changed during the check (order, windows or frames)";
const std::string noHit = "no safe hit-test point (front window covered)";
const std::string oneHit = "only one safe hit-test point (two separate points required)";
// The hit point existed but gave no element, unlike the two reasons above, where there were too
// few points to ask at.
const std::string hitFailed = "AX hit-test failed";
const std::string disagree = "hit-test points disagree (different AX windows)";
// Covers three cases: fewer pids than hits, an unknown pid, and a known pid of another process. An
// unknown pid is never taken as a match.
const std::string otherProcess = "hit-test AX window belongs to another process or its pid is unknown";
const std::string unreadable = "AX windows of the app unreadable";
// An empty list of windows at the frame gives this reason, not the next one, which needs at least
// one window to compare with.
const std::string notTheFront =
    "hit-test AX window does not match the front window (frame / not among the app's windows)";
// Also the reason for a minimised window, whose entry is not standard either.
const std::string notStandard = "hit-test AX window is not a standard window";
const std::string noStart = "process start time unavailable";
const std::string restarted = "pid / process start changed during the check";
const std::string mainDisagrees = "hit-test and main window disagree";

// Each row spoils a single fact, or the parallel entries of `hits` and `hitPIDs` together where
// one depends on the other. The limits are approached from just outside: a frame off by 3.5 points
// and a start time off by 1.1 milliseconds are refused, while 3 points and 0.9 milliseconds pass
// in the proven cases below.
TEST(DecideStackFrontTest, EachRefusal) {
    const Case cases[] = {
        {"NothingOnScreen", [](StackFrontFacts& f) { f.stackBefore.clear(); }, noFront},
        {"FrontOfAnotherProcess", [](StackFrontFacts& f) { f.stackBefore[0].pid = pid + 1; }, noFront},
        {"AWindowLeft", [](StackFrontFacts& f) { f.stackAfter.pop_back(); }, stackChanged},
        {"AWindowCame",
         [](StackFrontFacts& f) {
             f.stackAfter.push_back({13, pid, frame});
         },
         stackChanged},
        {"OrderSwapped", [](StackFrontFacts& f) { std::swap(f.stackAfter[0], f.stackAfter[1]); }, stackChanged},
        {"NumberReused", [](StackFrontFacts& f) { f.stackAfter[1].pid = pid + 1; }, stackChanged},
        {"BackWindowMoved", [](StackFrontFacts& f) { f.stackAfter[1].bounds = shifted(3.5); }, stackChanged},
        {"FrontCovered", [](StackFrontFacts& f) { f.hits.clear(), f.hitPIDs.clear(); }, noHit},
        {"OneHalfCovered", [](StackFrontFacts& f) { f.hits.pop_back(), f.hitPIDs.pop_back(); }, oneHit},
        {"SecondHitFailed", [](StackFrontFacts& f) { f.hits[1].reset(), f.hitPIDs[1].reset(); }, hitFailed},
        // Even though the second window lies at the frame too.
        {"HitsDisagree", [](StackFrontFacts& f) { f.hits[1] = window(2); }, disagree},
        {"PidsMissing", [](StackFrontFacts& f) { f.hitPIDs.pop_back(); }, otherProcess},
        {"PidUnknown", [](StackFrontFacts& f) { f.hitPIDs[0].reset(); }, otherProcess},
        {"PidOfAnotherProcess", [](StackFrontFacts& f) { f.hitPIDs[1] = pid + 1; }, otherProcess},
        {"NoWindowsAtTheFrame", [](StackFrontFacts& f) { f.axAtFrame.clear(); }, unreadable},
        {"HitNotAtTheFrame", [](StackFrontFacts& f) { f.axAtFrame.erase(f.axAtFrame.begin()); }, notTheFront},
        {"HitListedTwice", [](StackFrontFacts& f) { f.axAtFrame[1].element = window(1); }, notTheFront},
        {"HitFrameUnknown", [](StackFrontFacts& f) { f.axAtFrame[0].frame.reset(); }, notTheFront},
        {"HitFrameOffTheFront", [](StackFrontFacts& f) { f.axAtFrame[0].frame = shifted(3.5); }, notTheFront},
        {"HitIsADialog", [](StackFrontFacts& f) { f.axAtFrame[0].isStandard = false; }, notStandard},
        {"HitIsMinimised",
         [](StackFrontFacts& f) { f.axAtFrame[0].isStandard = false, f.axAtFrame[0].isMinimized = true; }, notStandard},
        {"StartUnknownBefore", [](StackFrontFacts& f) { f.startBefore.reset(); }, noStart},
        {"StartUnknownAfter", [](StackFrontFacts& f) { f.startAfter.reset(); }, noStart},
        {"Restarted", [](StackFrontFacts& f) { f.startAfter = start + 0.0011; }, restarted},
        {"MainAtTheFrameNotHit", [](StackFrontFacts& f) { f.main = window(2); }, mainDisagrees},
    };
    for (const Case& c : cases) expectRefused(c);
}

// Each row breaks two checks at once and expects the reason of the earlier one. With `startBefore`
// unset and the main window set to window 2, the answer is the missing start time, not the main
// window. Reordering the checks would keep every refusal but change the reasons that get logged.
TEST(DecideStackFrontTest, TheFirstFailingCheckGivesTheReason) {
    const Case cases[] = {
        {"NoFrontBeforeAChangedStack", [](StackFrontFacts& f) { f.stackBefore.clear(); }, noFront},
        {"ChangedStackBeforeNoHit", [](StackFrontFacts& f) { f.stackAfter.clear(), f.hits.clear(); }, stackChanged},
        {"OneHitBeforeAFailedOne", [](StackFrontFacts& f) { f.hits = {std::nullopt}; }, oneHit},
        {"FailedHitBeforeDisagreement", [](StackFrontFacts& f) { f.hits[0].reset(), f.hits[1] = window(2); },
         hitFailed},
        {"PidBeforeUnreadableWindows", [](StackFrontFacts& f) { f.hitPIDs[0] = 7, f.axAtFrame.clear(); }, otherProcess},
        {"FrameBeforeStandard",
         [](StackFrontFacts& f) { f.axAtFrame[0].frame.reset(), f.axAtFrame[0].isStandard = false; }, notTheFront},
        {"StandardBeforeStart", [](StackFrontFacts& f) { f.axAtFrame[0].isStandard = false, f.startAfter.reset(); },
         notStandard},
        {"StartBeforeMainWindow", [](StackFrontFacts& f) { f.startBefore.reset(), f.main = window(2); }, noStart},
    };
    for (const Case& c : cases) expectRefused(c);
}

// The main window can confirm a proof but is not needed for one. Window 1 agrees with the hits.
// Window 9 is not among the windows at the frame, so it says nothing about this stack and the
// proof stands. Window 2 is at the frame without being hit, which contradicts the hits and is
// refused in the table above.
TEST(DecideStackFrontTest, ProvenFrontAndHowTheMainWindowEnds) {
    const struct {
        const char* name;
        std::function<void(StackFrontFacts&)> change;
        std::string note;
    } cases[] = {
        {"NoMainWindow", [](StackFrontFacts&) {}, "hit-test at 2 points; no main window"},
        {"MainIsTheHit", [](StackFrontFacts& f) { f.main = window(1); }, "hit-test at 2 points; main window agrees"},
        {"MainElsewhere", [](StackFrontFacts& f) { f.main = window(9); },
         "hit-test at 2 points; main window elsewhere"},
        // Within tolerance: 3 points off, and a restart under a millisecond is none.
        {"AtTheTolerances",
         [](StackFrontFacts& f) {
             // Two frames drift in opposite directions, to x 103 and x 97. Both are within 3
             // points of the 100 they are measured against, though they lie 6 apart from each
             // other.
             f.stackAfter[1].bounds = shifted(3);
             f.axAtFrame[0].frame = shifted(-3);
             f.startAfter = start + 0.0009;
         },
         "hit-test at 2 points; no main window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StackFrontFacts facts = provable();
        c.change(facts);
        // A proof ties together the two views of one window: number 11 from the on-screen stack
        // and element 1 from the hits.
        EXPECT_EQ(decide(facts), StackFrontCheck::provenFront(11, window(1), c.note));
    }
}

// Handles 1, 101 and 201 stand for one window here. Plain equality would see two different hits
// and refuse, so the proof shows that the hits, the listed windows and the main window all go
// through the given comparison. Window 2 stays distinct, as 2 % 100 is not 1.
TEST(DecideStackFrontTest, ElementsAreComparedByTheGivenTest) {
    // A desktop whose elements for one window differ in their handles.
    StackFrontFacts facts = provable();
    facts.hits[1] = Element::forWindow(pid, 101);
    facts.main = Element::forWindow(pid, 201);
    const auto sameModulo100 = [](const Element& a, const Element& b) { return a.window % 100 == b.window % 100; };
    // The result carries element 1, the handle of the first hit and of the listed window, not 101
    // or 201.
    EXPECT_EQ(RegistrationMatcher::decideStackFront(pid, facts, sameModulo100),
              StackFrontCheck::provenFront(11, window(1), "hit-test at 2 points; main window agrees"));
}

// The live environment with the check: the facts come from the reader it is given.
class LiveStackFrontTest : public ::testing::Test {
protected:
    // The reader captures `this`, so the environment must not be used after the fixture is gone.
    // It notes each question and answers with the fixture's current facts, whatever pid and frame
    // it was asked about.
    RestoreEnvironment live(Log* log) {
        return RestoreEnvironment::liveWithStackFront(
            desktop.accessibility(), desktop.windowList(), desktop.processes(), registry, redactor,
            [this](std::int32_t asked, const Rect& at) {
                asks.push_back({asked, at});
                // Returns a copy, so a test can change `facts` between two checks and the next one
                // sees the change.
                return facts;
            },
            log);
    }

    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
    StackFrontFacts facts = provable();
    // Every pid and frame the check passed to the reader, in order, repeats included.
    std::vector<std::pair<std::int32_t, Rect>> asks;
};

TEST_F(LiveStackFrontTest, DecidesOnTheFactsReadForThePidAndFrame) {
    // An environment made by `live` leaves the check empty, so callers have to test it before
    // calling.
    EXPECT_FALSE(
        RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(), registry, redactor)
            .stackFrontCheck)
        << "the plain live environment has no check";
    const RestoreEnvironment env = live(nullptr);
    // Calling an empty function would throw, so the test stops here if the check is missing.
    ASSERT_TRUE(env.stackFrontCheck);
    EXPECT_EQ(env.stackFrontCheck(pid, frame),
              StackFrontCheck::provenFront(11, window(1), "hit-test at 2 points; no main window"));
    // Only the hits are cleared, on the same environment. Being refused now shows that the facts
    // are read again for each call and not kept from the first one.
    facts.hits.clear();
    EXPECT_EQ(env.stackFrontCheck(pid, frame), StackFrontCheck::refused(noHit)) << "facts read at each check";
    // One question per call, each with the pid and frame unchanged.
    const std::vector<std::pair<std::int32_t, Rect>> asked{{pid, frame}, {pid, frame}};
    EXPECT_EQ(asks, asked);
}

// Both outcomes are logged, one line for each check, even though the caller drops the results
// here.
TEST_F(LiveStackFrontTest, LogsEachDecisionWithTheFrameAskedAbout) {
    LogCapture capture;
    const RestoreEnvironment env = live(&capture.log());
    // The fractions show how the log writes a frame: 100.7 appears as 100, cut off and not rounded
    // to 101. The decision itself works on the frames within the facts, so these values do not
    // affect the proof.
    const Rect asked{100.7, 50.2, 800, 600};
    env.stackFrontCheck(pid, asked);
    // With no stack there is no front window, so the second line has no window number and gives
    // the reason instead.
    facts.stackBefore.clear();
    env.stackFrontCheck(pid, asked);
    const std::vector<std::string> expected{
        "STACK FRONT: pid=500 (100,50 800x600) CG#11 proven (hit-test at 2 points; no main window)",
        "STACK FRONT: pid=500 (100,50 800x600) not proven — no matching CG window on screen",
    };
    EXPECT_EQ(capture.messages(), expected);
}

}  // namespace
}  // namespace pivora

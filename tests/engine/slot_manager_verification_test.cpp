// Switch verification on the simulated desktop and virtual clock: the timed samples, the
// on-top recheck, the verdicts, superseded switches and the per-slot tally.
#include <gtest/gtest.h>

#include <functional>

#include "switch_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

// The expected lines print these pids back, such as Mail(200) in the focus text and pid=100 in the
// recheck, so a changed value must be changed there too.
constexpr std::int32_t editorPid = 100;
constexpr std::int32_t mailPid = 200;
constexpr std::int32_t paintPid = 300;

// The part of the log that describes how the switch was done. It recurs in the samples, the verify
// lines and the result, so it is kept in one place. Window titles appear as ‹title› there, never
// as Inbox or Draft.
const std::string inactiveSummary =
    "target app frontmost before=NO | activation used=NO | guard disturbed=NO (sampled only) | immediate restore "
    "used=NO | delayed restore used=NO | frontWindowOnly=NOT_USED | mode=INACTIVE_SIDE keep focus on Mail — ‹title›";

// Left: Editor "Draft" behind "Notes"; Right: Mail "Inbox", where the user works. The
// switch shows Draft without activating it.
class VerificationTest : public SwitchFixture {
protected:
    // The order of creation matters. Inbox comes first and is the Mail#1001 that the guard line
    // expects, and Notes is placed after Draft so that it starts in front of it.
    void SetUp() override {
        addApp(editorPid, "Editor");
        addApp(mailPid, "Mail");
        addApp(paintPid, "Paint");
        inbox = place(right, mailPid, "Mail", "Inbox");
        draft = place(left, editorPid, "Editor", "Draft");
        notes = place(left, editorPid, "Editor", "Notes");
        desktop.activate(inbox);
        // Drops what the setup logged, so that each test compares only lines from its own switch
        // onwards.
        takeLines();
    }

    std::uint32_t inbox = 0, draft = 0, notes = 0;
};

TEST_F(VerificationTest, ASwitchThatHoldsIsSampledFiveTimesAndPasses) {
    cycleAndVerify(left, true);

    // Here "target" is the window that should hold the focus, not the one raised: window=target
    // stands beside app=Mail(200), which is Inbox, while the switch raised a window of Editor.
    const std::string focus =
        "focus=OK (frontmost_before=Optional(false), frontmost_now=Optional(true), focusedWindow=true, "
        "focusedElementWindow=target, diag_systemWide[err=0 app=Mail(200) window=target]) | " +
        inactiveSummary;
    // The whole log in order, since the comparison below is on the full list and an extra or moved
    // line fails it. The +0ms sample in this block is taken by the switch itself, before its steps
    // line; the [verify] samples follow separately.
    Lines expected = {
        "SWITCH #1 Left → [1/2] Editor — ‹title›",
        "  strategy=FRONT_WINDOW_ONLY_V1",
        "  guard(Right) = Mail#1001(960,0 960x1000)",
        "  working window: Mail — ‹title› side=Right",
        "  " + inactiveSummary,
        "  sample #1 +0ms [after target AXRaise (no activation)]: other=KEPT | " + inactiveSummary,
        "  steps: target AXRaise (no activation)=0 → on top without activation → working focus kept [0ms]",
        "MODEL Left=[▶Editor, Editor] | Right=[▶Mail] | invariant=OK",
    };
    // Each sampling time gives a pair of lines, first the state of the other slot, then the target
    // and the focus. The target is on top at 750 ms, so no recheck line is expected after the
    // loop.
    for (const char* ms : {"0", "50", "150", "600", "750"}) {
        expected.push_back("  sample #1 +" + std::string(ms) + "ms [verify]: other=KEPT | " + inactiveSummary);
        expected.push_back("  verify #1 +" + std::string(ms) + "ms: target_on_top=true | " + focus);
    }
    expected.push_back("RESULT #1: PASS_SAMPLED (visual flicker unverified) — Editor — ‹title› | " + inactiveSummary +
                       " | target_on_top=true | focus=OK");
    expected.push_back("TALLY Left: PASS=1 FAIL=0 OTHER=0 | DISTURBED=0 focusNG=0");
    EXPECT_EQ(takeLines(), expected);
}

// ---- What happens after the switch decides the verdict ----

class OutcomeTest;

struct OutcomeCase {
    const char* name;
    // Takes the fixture by reference, so a forward declaration is enough here. The fixture itself
    // needs OutcomeCase as its parameter type, which is why it can only be defined afterwards.
    std::function<void(OutcomeTest&)> afterSwitch;
    std::string verdict;  // the result line up to the label
    std::string tally;
};

class OutcomeTest : public VerificationTest, public ::testing::WithParamInterface<OutcomeCase> {
public:
    // For the cases: the desktop and the windows, which the fixture keeps to itself.
    SimDesktop& sim() { return desktop; }
    std::uint32_t draftWindow() const { return draft; }
};

TEST_P(OutcomeTest, TheResultLineAndTheTallySayWhatTheSamplesSaw) {
    // Only the switch runs here. The desktop is then changed while the verification is still
    // pending, so the samples taken by runVerification meet the changed state.
    cycle(left, true);
    GetParam().afterSwitch(*this);
    runVerification();
    const Lines lines = takeLines();

    EXPECT_EQ(resultOf(lines, 1).substr(0, GetParam().verdict.size()), GetParam().verdict) << resultOf(lines, 1);
    // Comparing with a list of one also proves that the switch was counted, or reported as not
    // counted, exactly once.
    EXPECT_EQ(startingWith(lines, "TALLY"), Lines{GetParam().tally});
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"NothingHappens", [](OutcomeTest&) {}, "RESULT #1: PASS_SAMPLED (visual flicker unverified) — ",
                    "TALLY Left: PASS=1 FAIL=0 OTHER=0 | DISTURBED=0 focusNG=0"},
        // A new Mail window comes up in front of Inbox.
        OutcomeCase{"OtherSlotDisturbed",
                    [](OutcomeTest& t) {
                        // The window has the frame of the right slot and belongs to the same
                        // application, and it is added without being activated. The guard is
                        // therefore disturbed while the focus still counts as good.
                        t.sim().addWindow(mailPid, {.title = "Drafts", .frame = {960, 0, 960, 1000}});
                    },
                    "RESULT #1: FAIL — ", "TALLY Left: PASS=0 FAIL=1 OTHER=0 | DISTURBED=1 focusNG=0"},
        // The user clicks a small window outside the slots.
        OutcomeCase{
            "FocusTaken",
            [](OutcomeTest& t) {
                // addWindow returns the window that activate needs. At y=1100 it lies below both
                // slots, which end at y=1000, so it covers nothing and only the focus check fails.
                t.sim().activate(t.sim().addWindow(paintPid, {.title = "Palette", .frame = {1800, 1100, 100, 100}}));
            },
            "RESULT #1: FAIL — ", "TALLY Left: PASS=0 FAIL=1 OTHER=0 | DISTURBED=0 focusNG=1"},
        // Its registration goes with the window, so there is no slot to count for.
        OutcomeCase{"TargetClosed", [](OutcomeTest& t) { t.sim().close(t.draftWindow()); }, "RESULT #1: FAIL — ",
                    "TALLY: target no longer registered; result not counted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerificationTest, ANewerSwitchEndsTheOlderVerificationAsIncomplete) {
    cycle(left, true);
    // Stops the clock between the samples at 50 ms and 150 ms, so the first verification has begun
    // but cannot have reached a verdict.
    runVerification(std::chrono::milliseconds(100));
    cycle(left, true);
    runVerification();
    const Lines lines = takeLines();

    EXPECT_EQ(startingWith(lines, "  verify #1 ").size(), 2u) << "the samples at 0 and 50 ms only";
    // Two good samples are not carried into the result: a superseded switch reports both checks as
    // UNKNOWN.
    EXPECT_EQ(resultOf(lines, 1),
              "RESULT #1: INCOMPLETE (superseded) | " + inactiveSummary + " | target_on_top=UNKNOWN | focus=UNKNOWN");
    EXPECT_EQ(resultOf(lines, 2).rfind("RESULT #2: PASS_SAMPLED", 0), 0u) << resultOf(lines, 2);
    // The tally accumulates per slot. The superseded switch adds one to OTHER, and the second line
    // still shows it beside the new PASS.
    EXPECT_EQ(startingWith(lines, "TALLY"), (Lines{"TALLY Left: PASS=0 FAIL=0 OTHER=1 | DISTURBED=0 focusNG=0",
                                                   "TALLY Left: PASS=1 FAIL=0 OTHER=1 | DISTURBED=0 focusNG=0"}));
}

// ---- The other slots ----

struct GuardCase {
    const char* name;
    // The two slot flags decide which slots the switch is told are visible, while inboxOnRight
    // decides whether a window stands in the right one. They are independent: TheOnlyVisibleSlot
    // has Inbox in place but does not list Right, so nothing is guarded.
    bool withRightSlot;
    bool withThirdSlot;
    bool inboxOnRight;
    std::string guards;  // as the samples write them
    std::string verdict;
};

class GuardTest : public SwitchFixture, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, EmptySlotsCountAsKeptOnlyAmongSeveral) {
    addApp(editorPid, "Editor");
    addApp(mailPid, "Mail");
    addApp(paintPid, "Paint");
    if (GetParam().inboxOnRight) place(right, mailPid, "Mail", "Inbox");
    place(left, editorPid, "Editor", "Draft");
    place(left, editorPid, "Editor", "Notes");
    // The user works in a window outside every slot.
    desktop.activate(addWindowAt(paintPid, "Palette", {1800, 1100, 100, 100}));
    SlotFrames visible{{{left, leftFrame}}};
    if (GetParam().withRightSlot) visible.items.push_back({right, rightFrame});
    // No window is ever placed in this slot, so it is the empty one. Its id 2 is written as Slot3
    // in the log.
    if (GetParam().withThirdSlot) visible.items.push_back({SlotKey{"main", SlotID{2}}, {0, 1000, 960, 200}});
    takeLines();

    // Read before the switch, because the switcher is called directly here with a visible set that
    // differs per case, and it takes the frontmost application as an argument.
    const auto frontPID = desktop.processes().frontmostApplication();
    onWorker([&] { manager->switcher().cycle(left, visible, frontPID, true); });
    runVerification();
    const Lines lines = takeLines();

    const Lines samples = startingWith(lines, "  sample #1 +750ms [verify]: ");
    ASSERT_EQ(samples.size(), 1u);
    // Compares only the part before the first " | ", which holds the guards; what follows
    // describes the mode of the switch and is not under test.
    EXPECT_EQ(samples.front().substr(0, samples.front().find(" | ")),
              "  sample #1 +750ms [verify]: " + GetParam().guards);
    EXPECT_EQ(resultOf(lines, 1).rfind("RESULT #1: " + GetParam().verdict + " — ", 0), 0u) << resultOf(lines, 1);
}

// A single other slot is written as "other=", while none or several are written as a list,
// "others=[...]".
INSTANTIATE_TEST_SUITE_P(
    Layouts, GuardTest,
    ::testing::Values(
        // With one other slot an empty one cannot be told from one that cannot be read.
        GuardCase{"OneEmptyOtherSlot", true, false, false, "other=UNKNOWN (guard or current window unavailable)",
                  "INCONCLUSIVE"},
        GuardCase{"OneOtherSlotKept", true, false, true, "other=KEPT", "PASS_SAMPLED (visual flicker unverified)"},
        GuardCase{"SeveralOtherSlotsOneEmpty", true, true, true, "others=[Right:KEPT, Slot3(hidden):KEPT (empty)]",
                  "PASS_SAMPLED (visual flicker unverified)"},
        GuardCase{"TheOnlyVisibleSlot", false, false, true, "others=[]", "PASS_SAMPLED (visual flicker unverified)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A raise that does not reach the top ----

// Left: Editor "Draft" behind "Notes"; Right: Editor "Plan", where the user works. With the
// working window's own application nothing is activated, so only the samples can tell.
struct LateRaiseCase {
    const char* name;
    SimQuirks quirks;  // of Draft
    // An empty list is a check too: it demands that no recheck was logged.
    Lines onTopLines;  // the recheck, if one is made
    std::string resultEnd;
};

class LateRaiseTest : public SwitchFixture, public ::testing::WithParamInterface<LateRaiseCase> {};

TEST_P(LateRaiseTest, TheSamplesAndTheRecheckCatchIt) {
    addApp(editorPid, "Editor");
    const auto plan = place(right, editorPid, "Editor", "Plan");
    place(left, editorPid, "Editor", "Draft", GetParam().quirks);
    const auto notes = place(left, editorPid, "Editor", "Notes");
    desktop.activate(plan);
    // Done last, so that Notes covers Draft when the switch starts, whatever order activating Plan
    // has left among Editor's windows.
    desktop.raise(notes);
    takeLines();

    cycleAndVerify(left, true);
    const Lines lines = takeLines();

    EXPECT_EQ(startingWith(lines, "  on_top recheck"), GetParam().onTopLines);
    const std::string result = resultOf(lines, 1);
    // Only the end is compared, as that is where the result says whether the target was on top and
    // whether a recheck settled it.
    EXPECT_TRUE(result.ends_with(GetParam().resultEnd)) << result;
}

// Notes is the third window created, hence CG#1003. It shares its frame with Draft, so two windows
// of the application match and the title is reported as ambiguous.
const std::string coveredByNotes =
    "reason=window mismatch | found pid=100 app=Editor title=ambiguous (2 AX windows with this frame) CG#1003 "
    "frame=(0,0 960x1000) | target pid=100 AX frame=(0,0 960x1000)";

// The delays are set around the last sample at 750 ms and the recheck at 825 ms. A raise late by
// 700 ms is seen by the last sample and needs no recheck, one late by 800 ms is seen only by the
// recheck, and one that lands second fails both.
INSTANTIATE_TEST_SUITE_P(
    Quirks, LateRaiseTest,
    ::testing::Values(LateRaiseCase{"LandsBehindTheFrontWindow",
                                    {.raiseLandsSecond = true},
                                    {"  on_top recheck #1 +825ms: target_on_top=false | " + coveredByNotes},
                                    "| target_on_top=false (target_on_top failure, rechecked) | focus=OK"},
                      LateRaiseCase{"UpByTheRecheck",
                                    {.lateBy = std::chrono::milliseconds(800)},
                                    {"  on_top recheck #1 +825ms: target_on_top=true"},
                                    "| target_on_top=true (recheck) | focus=OK"},
                      LateRaiseCase{"UpByTheLastSample",
                                    {.lateBy = std::chrono::milliseconds(700)},
                                    {},
                                    "| target_on_top=true | focus=OK"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora

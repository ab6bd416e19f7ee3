// The liveness pass on its own, over a slot model on the simulated desktop: what the
// process and element probes decide, stale elements held, renewed or dropped, and the
// windows the pass watches again.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/liveness_pass.h"
#include "liveness_scene.h"
#include "slot_model_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

// Builds a small two-slot model on the simulated desktop, makes a process or an element fail, runs
// the pass and checks what it kept, dropped or logged. Setup registers windows through inherited
// helpers; the pass then runs on the worker and judges the process first, then the element, then
// the verdict of the revalidate hook if one is set. Reading log lines or snapshots also empties
// them, so tests drain both before the step they measure. Two parameterized suites cover the
// hook's verdicts and the two probes; the remaining tests cover watching, holding and probe
// counts.
class LivenessPassTest : public InboxScene<SlotModelFixture> {
protected:
    // Runs one whole pass on the worker and returns its effects to the test thread for checking.
    // The trigger is free text that comes back in the log as "trigger=menu", so expected lines
    // must use the same word.
    void prune(const std::string& trigger) {
        onWorker([&] { pass.prune(trigger); });
    }

    // Takes the inherited model, watch, desktop, registry, log and steps, which as base members
    // are built before it and destroyed after it. Its probes and the revalidate hook are
    // assignable, and tests replace them before calling prune.
    LivenessPass pass{slotModel, watch, desktop, registry, log, steps};
};

TEST_F(LivenessPassTest, PassWalksEachSlotFromTheEndAndKeepsTheShownWindow) {
    // Left: Mail, Mail, Notes (shown), Mail. All Mail windows go in one pass; walking from
    // the end, each removal leaves the indexes still to be judged in place.
    addApp(mailPid, "Mail");
    addApp(notesPid, "Notes");
    for (const char* title : {"Inbox", "Outbox"}) registerWindow(left, addWindow(mailPid, title), "Mail");
    registerWindow(left, addWindow(notesPid, "Ideas"), "Notes");
    registerWindow(left, addWindow(mailPid, "Sent"), "Mail");
    // The slot holds Inbox 0, Outbox 1, Ideas 2 and Sent 3, so index 2 shows the Notes window,
    // with Mail windows on both sides of it.
    onWorker([&] { slotModel.setCurrent(left, 2); });
    // Drops the lines that registration and setCurrent logged, so the comparison below sees only
    // what the pass wrote.
    takeLines();
    desktop.setSignalZeroResult(mailPid, ESRCH);

    prune("menu");

    // Titles are logged as a placeholder, so the three removals give identical lines. The single
    // MODEL line after them shows that the model is reported once per pass, not once per removal.
    const std::string gone = "PRUNE Left: window gone — Mail — ‹title› (process gone (ESRCH); trigger=menu)";
    EXPECT_EQ(takeLines(), (Lines{gone, gone, gone, "MODEL Left=[▶Notes] | Right=[] | invariant=OK"}));
    ASSERT_EQ(entries(left).size(), 1u);
    EXPECT_EQ(entries(left)[0]->appName, "Notes");
    // Removing Sent at 3 leaves the shown index at 2; removing Outbox and Inbox in front of it
    // lowers it to 1 and then 0, still on Notes.
    EXPECT_EQ(current(left), 0);
}

TEST_F(LivenessPassTest, ReportedElementIsStaleWhateverItStillAnswers) {
    registerInbox();
    const Element element = desktop.windowElement(inbox);  // still answers Attribute::role

    // The second argument names the element reported as closed. It counts as invalid without
    // regard to its role read, and with no revalidate hook set the window is dropped at once.
    onWorker([&] { pass.prune("window closed notification", element); });

    EXPECT_EQ(takeLines(), (Lines{"PRUNE Left: window gone — Mail — ‹title› (no re-matching configured; AX "
                                  "reference invalid; process exists, start matches; trigger=window closed "
                                  "notification)",
                                  "MODEL Left=[] | Right=[] | invariant=OK"}));
}

// ---- Stale elements ----

struct StaleCase {
    // Becomes the suffix of the test name, so it must be unique in the suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    // Given the renewed element of Inbox and the element of Drafts; empty: no hook.
    std::function<RevalidationVerdict(const Element& renewed, const Element& drafts)> answer;
    Lines lines;
    std::size_t remaining;
    // The reason the surviving entry must carry, or nullopt when it must be available. Not looked
    // at when no entry remains.
    std::optional<std::string> unavailable;
    // Whether the surviving entry must hold the new element. A held entry keeps its old one, so
    // this is false there.
    bool renewed;
};

class StaleElementTest : public LivenessPassTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleElementTest, VerdictDecidesAndASecondPassChangesNothing) {
    registerInbox();
    const auto drafts = addWindow(mailPid, "Drafts");
    registerWindow(right, drafts, "Mail");
    const Element draftsElement = desktop.windowElement(drafts);
    // An accessibility restart of the application: same window, new element.
    const Element renewed = desktop.renewElement(inbox);
    // An empty function must leave the hook unset: wrapping it would make the pass call an empty
    // std::function, which throws, and the case without re-matching would go untested.
    if (GetParam().answer) {
        // The hook refers to locals of this test body, so both passes have to run before it ends.
        pass.revalidate = [&](const Uuid&) { return GetParam().answer(renewed, draftsElement); };
    }
    takeLines();
    takeSnapshots();

    prune("menu");

    EXPECT_EQ(takeLines(), GetParam().lines);
    // One snapshot for the pass, even where the window is only held or renewed and the slot keeps
    // its size.
    EXPECT_EQ(takeSnapshots().size(), 1u);
    const auto remaining = entries(left);
    ASSERT_EQ(remaining.size(), GetParam().remaining);
    if (!remaining.empty()) {
        EXPECT_EQ(remaining[0]->unavailable, GetParam().unavailable);
        EXPECT_EQ(remaining[0]->element == renewed, GetParam().renewed);
    }

    // A held entry is still stale here and gets the same hold verdict again. Nothing about it
    // changes, so neither a line nor a snapshot may follow; otherwise each pass would repeat the
    // message.
    prune("menu");
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_EQ(takeSnapshots().size(), 0u);
}

// The common tail of the expected lines for a process that is present with an unchanged start
// time. Its trigger has to match the one given to prune.
const std::string note = "process exists, start matches; trigger=menu";

INSTANTIATE_TEST_SUITE_P(
    Verdicts, StaleElementTest,
    ::testing::Values(
        StaleCase{
            "NoRevalidation",
            {},
            {"PRUNE Left: window gone — Mail — ‹title› (no re-matching configured; AX reference invalid; " + note + ")",
             "MODEL Left=[] | Right=[▶Mail] | invariant=OK"},
            0,
            std::nullopt,
            false},
        StaleCase{
            "Gone",
            [](const Element&, const Element&) { return RevalidationVerdict::gone("AX window not listed"); },
            {"PRUNE Left: window gone — Mail — ‹title› (AX window not listed; AX reference invalid; " + note + ")",
             "MODEL Left=[] | Right=[▶Mail] | invariant=OK"},
            0,
            std::nullopt,
            false},
        StaleCase{"Hold",
                  [](const Element&, const Element&) { return RevalidationVerdict::hold("identity not known"); },
                  {"HOLD Left: Mail — ‹title› temporarily unavailable — identity not known (AX reference invalid; " +
                       note + ")",
                   "MODEL Left=[▶Mail] | Right=[▶Mail] | invariant=OK"},
                  1,
                  "identity not known",
                  false},
        StaleCase{
            "Renewed",
            [](const Element& renewed, const Element&) { return RevalidationVerdict::renewed(renewed, "CG#1001"); },
            {"REVALIDATE Left: AX reference renewed — Mail — ‹title› (CG#1001; " + note + ")",
             "MODEL Left=[▶Mail] | Right=[▶Mail] | invariant=OK"},
            1,
            std::nullopt,
            true},
        // Renewing onto a window registered elsewhere would register it twice.
        StaleCase{"RenewedOntoARegisteredWindow",
                  [](const Element&, const Element& drafts) { return RevalidationVerdict::renewed(drafts, "CG#1002"); },
                  {"HOLD Left: Mail — ‹title› temporarily unavailable — the same window is registered in Right (AX "
                   "reference invalid; " +
                       note + ")",
                   "MODEL Left=[▶Mail] | Right=[▶Mail] | invariant=OK"},
                  1,
                  "the same window is registered in Right",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivenessPassTest, RenewedWindowIsWatchedUnderItsNewElement) {
    registerInbox();
    const Element renewed = desktop.renewElement(inbox);
    pass.revalidate = [&](const Uuid&) { return RevalidationVerdict::renewed(renewed, "CG#1001"); };
    prune("menu");
    takeLines();

    // Closing comes after the renewal, so a report can arrive only if the pass moved the watch to
    // the new element. The exact list below also rules out a report for the old one.
    desktop.close(inbox);

    EXPECT_EQ(onWorker([&] { return destroyedReports; }), std::vector<Element>{renewed});
}

TEST_F(LivenessPassTest, WindowThatCannotBeWatchedIsLeftToThePasses) {
    addApp(mailPid, "Mail");
    inbox = addWindow(mailPid, "Inbox");
    // Taken before the renewal, so this copy no longer refers to a live element when it is
    // registered.
    const Element stale = desktop.windowElement(inbox);
    desktop.renewElement(inbox);

    // Appends the entry directly because the test needs the outdated element in it. Watching
    // fails, yet the entry stays in the slot with a warning.
    onWorker([&] { slotModel.append(left, std::make_shared<SlotEntry>(stale, mailPid, "Mail", "Inbox")); });
    EXPECT_EQ(takeLines(), Lines{"  warning: destroyed-notification not registered (-25202); relying on prune"});

    // No notification can come for this entry, so the pass has to find the dead element itself and
    // drop it.
    prune("menu");
    EXPECT_EQ(entries(left).size(), 0u);
}

// X11 elements are process and window number, so a revalidation may find the very
// element that stopped answering; that is no second registration.
TEST_F(LivenessPassTest, RenewedOntoItsOwnElementIsNoDuplicate) {
    registerInbox();
    const Element element = desktop.windowElement(inbox);
    // The element keeps its identity and only its role read fails, so the hook can return the same
    // element that was judged stale. The duplicate check must therefore leave out the entry being
    // renewed.
    desktop.failRead(element, Attribute::role, AXError::invalidElement);
    pass.revalidate = [&](const Uuid&) { return RevalidationVerdict::renewed(element, "CG#1001"); };

    prune("menu");

    EXPECT_EQ(takeLines(), (Lines{"REVALIDATE Left: AX reference renewed — Mail — ‹title› (CG#1001; " + note + ")",
                                  "MODEL Left=[▶Mail] | Right=[] | invariant=OK"}));
    EXPECT_FALSE(entries(left).at(0)->unavailable);
}

// Without pidfds the windows of a process are still watched; it is said once per process.
TEST_F(LivenessPassTest, ProcessExitThatCannotBeWatchedIsSaidOnce) {
    // Has to come before the windows are registered, since the warning is logged during
    // registration.
    desktop.setExitsWatchable(false);
    addApp(mailPid, "Mail");
    registerWindow(left, addWindow(mailPid, "Inbox"), "Mail");
    registerWindow(left, addWindow(mailPid, "Drafts"), "Mail");

    // Filters out the other registration lines. Two windows of one process are registered, and
    // exactly one warning is expected.
    EXPECT_EQ(startingWith(takeLines(), "  warning: exit"),
              Lines{"  warning: exit of pid 100 cannot be watched; relying on the windows' destroyed notifications"});
}

// A pass whose probe comes back without an answer for a window learns nothing about it.
TEST_F(LivenessPassTest, WindowWithoutAnAnswerIsKept) {
    registerInbox();
    // One window is asked about and zero answers come back, so the pass must not index the result
    // by window without checking its size.
    pass.elementsAlive = [](const std::vector<Element>&) { return std::vector<bool>{}; };

    prune("menu");

    EXPECT_EQ(entries(left).size(), 1u);
    EXPECT_EQ(takeLines(), Lines{});
}

TEST_F(LivenessPassTest, HeldWindowThatAnswersAgainIsAvailable) {
    registerInbox();
    const Element element = desktop.windowElement(inbox);
    pass.revalidate = [](const Uuid&) { return RevalidationVerdict::hold("window list unavailable"); };
    desktop.failRead(element, Attribute::role, AXError::invalidElement);
    prune("menu");
    // Makes sure the entry really was held; otherwise the later check for availability would prove
    // nothing.
    ASSERT_TRUE(entries(left).at(0)->unavailable);
    takeLines();
    takeSnapshots();

    // Lets the same element answer again. The hook still says hold, but a live element is not put
    // to it, so the entry recovers.
    desktop.clearRead(element, Attribute::role);
    prune("menu");

    EXPECT_EQ(takeLines(), (Lines{"HOLD Left: Mail — ‹title› available again (trigger=menu)",
                                  "MODEL Left=[▶Mail] | Right=[] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);
    EXPECT_FALSE(entries(left).at(0)->unavailable);
}

// ---- What the process probe and the element probe decide ----

struct ProbeCase {
    const char* name;
    // nullopt leaves the start time unknown, so the process can be found to exist but not to be
    // the same one as before.
    std::optional<double> start;  // of Mail
    // Runs after the window is registered, so the failure it sets up affects the pass and not the
    // registration.
    std::function<void(SimDesktop&, const Element&)> arrange;
    Lines lines;  // without the MODEL line
    std::size_t remaining;
};

class ProbeTest : public LivenessPassTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, PassJudgesTheWindow) {
    addApp(mailPid, "Mail", GetParam().start);
    inbox = addWindow(mailPid, "Inbox");
    registerWindow(left, inbox, "Mail");
    GetParam().arrange(desktop, desktop.windowElement(inbox));
    takeLines();

    prune("menu");

    Lines lines = takeLines();
    // A pass that logs anything must end with a MODEL line and publish one snapshot; a silent pass
    // must publish none.
    const bool published = !lines.empty();
    if (published) {
        // Expects both slots empty, so a case that logs lines must also drop the window. One that
        // logs and keeps it would need another MODEL line.
        EXPECT_EQ(lines.back(), "MODEL Left=[] | Right=[] | invariant=OK");
        lines.pop_back();
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(entries(left).size(), GetParam().remaining);
    EXPECT_EQ(takeSnapshots().size(), published ? 1u : 0u);
}

// A failed role read is what makes the element probe call a window stale; the process probe is
// left untouched.
void deadElement(SimDesktop& desktop, const Element& element) {
    desktop.failRead(element, Attribute::role, AXError::invalidElement);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeTest,
    ::testing::Values(
        ProbeCase{"ProcessGone",
                  1'700'000'000.0,
                  [](SimDesktop& d, const Element&) { d.setSignalZeroResult(mailPid, ESRCH); },
                  {"PRUNE Left: window gone — Mail — ‹title› (process gone (ESRCH); trigger=menu)"},
                  0},
        // Signal 0 refused: the process exists, it is only not ours to signal.
        ProbeCase{"ProcessOfAnotherUser",
                  1'700'000'000.0,
                  [](SimDesktop& d, const Element&) { d.setSignalZeroResult(mailPid, EPERM); },
                  {},
                  1},
        ProbeCase{"ProbeFailsElementDead",
                  1'700'000'000.0,
                  [](SimDesktop& d, const Element& e) {
                      // EIO says neither that the process is gone nor that it exists, so the
                      // decision falls to the element. With the element dead the window goes, and
                      // the log shows errno 5; with it alive the window stays.
                      d.setSignalZeroResult(mailPid, EIO);
                      deadElement(d, e);
                  },
                  {"PRUNE Left: window gone — Mail — ‹title› (no re-matching configured; AX reference invalid; "
                   "process check failed (errno 5); trigger=menu)"},
                  0},
        ProbeCase{"ProbeFailsElementAlive",
                  1'700'000'000.0,
                  [](SimDesktop& d, const Element&) { d.setSignalZeroResult(mailPid, EIO); },
                  {},
                  1},
        ProbeCase{"StartUnknownElementDead",
                  std::nullopt,
                  deadElement,
                  {"PRUNE Left: window gone — Mail — ‹title› (no re-matching configured; AX reference invalid; "
                   "process exists, start unknown; trigger=menu)"},
                  0},
        // A timeout says nothing about the window.
        ProbeCase{"ApplicationDoesNotAnswer",
                  1'700'000'000.0,
                  [](SimDesktop& d, const Element&) { d.setAnswering(mailPid, false); },
                  {},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivenessPassTest, EachProcessIsProbedOncePerPass) {
    registerInbox();
    for (const char* title : {"Drafts", "Outbox"}) registerWindow(left, addWindow(mailPid, title), "Mail");
    int presenceProbes = 0;
    int startReads = 0;
    // The init-capture copies the original probe before the assignment replaces it, so the wrapper
    // counts and forwards. Calling pass.processPresence inside would call the wrapper itself
    // without end.
    pass.processPresence = [&, probe = pass.processPresence](std::int32_t pid) {
        ++presenceProbes;
        return probe(pid);
    };
    pass.startTimeOf = [&, read = pass.startTimeOf](std::int32_t pid) {
        ++startReads;
        return read(pid);
    };

    prune("menu");

    // Three windows share one pid, so probing per window would count 3. One result has to serve
    // them all within the pass, for the start time as well.
    EXPECT_EQ(presenceProbes, 1);
    EXPECT_EQ(startReads, 1);
}

}  // namespace
}  // namespace pivora

// Window liveness through the slot manager on the simulated desktop: windows that close,
// applications that quit and process ids taken by new processes, each reported by the
// desktop the way it happens.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "liveness_scene.h"
#include "slot_engine_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

class LivenessTest : public InboxScene<SlotEngineFixture> {
protected:
    // Holds the worker until the returned promise is set, so that desktop changes made
    // meanwhile are all in place before the manager hears of any of them.
    std::promise<void> holdWorker() {
        std::promise<void> release;
        worker.async([released = release.get_future().share()] { released.wait_for(std::chrono::seconds(10)); });
        return release;
    }

    void prune(const std::string& trigger) {
        onWorker([&] { manager->liveness().prune(trigger); });
    }
};

// ---- A registered window closes ----

struct ClosedCase {
    const char* name;
    std::function<RevalidationVerdict(const Uuid&)> revalidate;  // empty: none installed
    Lines lines;
    std::size_t remaining;
    bool rechecked;  // a second pass runs a second later
};

class ClosedWindowTest : public LivenessTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedWindowTest, NotificationRunsOnePassAndPublishesOnce) {
    registerInbox();
    addApp(notesPid, "Notes");
    registerWindow(right, addWindow(notesPid, "Ideas"), "Notes");
    manager->liveness().revalidate = GetParam().revalidate;
    int passesOverNotes = 0;
    manager->liveness().processPresence = [&, probe = manager->liveness().processPresence](std::int32_t pid) {
        if (pid == notesPid) ++passesOverNotes;
        return probe(pid);
    };
    takeLines();

    desktop.close(inbox);
    onWorker([] {});

    EXPECT_EQ(takeLines(), GetParam().lines);
    EXPECT_EQ(entries(left).size(), GetParam().remaining);
    EXPECT_EQ(takeSnapshots().size(), 1u);
    advance(std::chrono::seconds(1));
    EXPECT_EQ(passesOverNotes, GetParam().rechecked ? 2 : 1);
}

const std::string closedLine =
    "CLOSED Left: Mail — ‹title› — AX window destroyed notification; checking whether the window is gone";

INSTANTIATE_TEST_SUITE_P(
    Verdicts, ClosedWindowTest,
    ::testing::Values(
        ClosedCase{"NoRevalidation",
                   {},
                   {closedLine,
                    "PRUNE Left: window gone — Mail — ‹title› (no re-matching configured; AX reference invalid; "
                    "process exists, start matches; trigger=window closed notification)",
                    "MODEL Left=[] | Right=[▶Notes] | invariant=OK"},
                   0,
                   false},
        ClosedCase{"Gone",
                   [](const Uuid&) { return RevalidationVerdict::gone("AX window not listed"); },
                   {closedLine,
                    "PRUNE Left: window gone — Mail — ‹title› (AX window not listed; AX reference invalid; "
                    "process exists, start matches; trigger=window closed notification)",
                    "MODEL Left=[] | Right=[▶Notes] | invariant=OK"},
                   0,
                   false},
        ClosedCase{"Hold",
                   [](const Uuid&) { return RevalidationVerdict::hold("window list unavailable"); },
                   {closedLine,
                    "HOLD Left: Mail — ‹title› temporarily unavailable — window list unavailable (AX reference "
                    "invalid; process exists, start matches; trigger=window closed notification)",
                    "MODEL Left=[▶Mail] | Right=[▶Notes] | invariant=OK"},
                   1,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LivenessTest, HeldWindowIsCheckedAgainOneSecondLater) {
    registerInbox();
    int asked = 0;
    manager->liveness().revalidate = [&](const Uuid&) {
        ++asked;
        return asked == 1 ? RevalidationVerdict::hold("window list unavailable")
                          : RevalidationVerdict::gone("AX window not listed");
    };

    desktop.close(inbox);
    onWorker([] {});
    ASSERT_EQ(asked, 1);
    takeLines();
    takeSnapshots();

    advance(std::chrono::milliseconds(999));
    EXPECT_EQ(asked, 1);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(takeLines(), (Lines{"PRUNE Left: window gone — Mail — ‹title› (AX window not listed; AX reference "
                                  "invalid; process exists, start matches; trigger=window closed recheck)",
                                  "MODEL Left=[] | Right=[] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);

    advance(std::chrono::seconds(5));
    EXPECT_EQ(asked, 2) << "one recheck per notification";
}

TEST_F(LivenessTest, RecheckThatStillHoldsChangesNothing) {
    registerInbox();
    manager->liveness().revalidate = [](const Uuid&) { return RevalidationVerdict::hold("window list unavailable"); };
    desktop.close(inbox);
    onWorker([] {});
    takeLines();
    takeSnapshots();

    advance(std::chrono::seconds(1));

    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_EQ(takeSnapshots().size(), 0u);
    EXPECT_EQ(entries(left).at(0)->unavailable, "window list unavailable");
}

// ---- An application quits ----

class QuitTest : public LivenessTest {
protected:
    // Left: Mail "Inbox", Notes "Ideas"; Right: Mail "Drafts".
    void SetUp() override {
        addApp(mailPid, "Mail");
        addApp(notesPid, "Notes");
        inbox = addWindow(mailPid, "Inbox");
        const auto drafts = addWindow(mailPid, "Drafts");
        const auto ideas = addWindow(notesPid, "Ideas");
        registerWindow(left, inbox, "Mail");
        registerWindow(left, ideas, "Notes");
        registerWindow(right, drafts, "Mail");
        takeLines();
    }
};

TEST_F(QuitTest, WindowsOfAQuitApplicationGoWithTheirNotifications) {
    // The workspace reports the exit by itself: the registration watched the process.
    desktop.exitProcess(mailPid);
    onWorker([] {});

    // The first notification's pass finds the process gone and takes both windows; the
    // second finds nothing left but still publishes; the termination changes nothing.
    EXPECT_EQ(
        takeLines(),
        (Lines{closedLine,
               "PRUNE Left: window gone — Mail — ‹title› (process gone (ESRCH); trigger=window closed "
               "notification)",
               "PRUNE Right: window gone — Mail — ‹title› (process gone (ESRCH); trigger=window closed "
               "notification)",
               "MODEL Left=[▶Notes] | Right=[] | invariant=OK", "MODEL Left=[▶Notes] | Right=[] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 2u);
}

TEST_F(QuitTest, TerminationReportedFirstPrunesWithItsTrigger) {
    // The process is gone before its windows have been reported destroyed.
    desktop.setSignalZeroResult(mailPid, ESRCH);

    onWorker([&] { manager->liveness().appTerminated(mailPid); });

    EXPECT_EQ(
        takeLines(),
        (Lines{"PRUNE Left: window gone — Mail — ‹title› (process gone (ESRCH); trigger=app terminated (pid 100))",
               "PRUNE Right: window gone — Mail — ‹title› (process gone (ESRCH); trigger=app terminated (pid "
               "100))",
               "MODEL Left=[▶Notes] | Right=[] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);
}

TEST_F(QuitTest, ExitWithoutWindowNotificationsStillReachesTheWorker) {
    // Window notifications can be lost (a stale element has none); the process exit alone
    // must still prune its windows.
    for (std::uint32_t number : desktop.stacking()) desktop.renewElement(number);

    desktop.exitProcess(mailPid);
    onWorker([] {});

    const Lines lines = takeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("trigger=app terminated (pid 100)"), std::string::npos) << lines.front();
}

TEST_F(QuitTest, EveryReportedExitIsPassedOnAfterItsPass) {
    // A process no registration has, watched for another part (a saved window's, say).
    constexpr std::int32_t daemonPid = 300;
    addApp(daemonPid, "Daemon");
    std::vector<std::pair<std::int32_t, std::size_t>> ended;  // pid, registrations left then
    onWorker([&] {
        manager->liveness().processEnded = [&](std::int32_t pid) {
            ended.emplace_back(pid, manager->model().registeredWindows().size());
        };
    });
    desktop.workspace().watchTermination(daemonPid);

    desktop.exitProcess(daemonPid);
    onWorker([] {});
    desktop.exitProcess(mailPid);
    onWorker([] {});

    // Mail's, after the pass that took its two windows.
    EXPECT_EQ(ended, (std::vector<std::pair<std::int32_t, std::size_t>>{{daemonPid, 3}, {mailPid, 1}}));
}

// ---- A process id is reused ----

struct ReuseCase {
    const char* name;
    bool startRecordedBefore;
    std::string reason;
};

class PidReuseTest : public LivenessTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(PidReuseTest, NewProcessUnderTheOldPid) {
    registerInbox();
    if (GetParam().startRecordedBefore) {
        prune("menu");
        EXPECT_EQ(entries(left).at(0)->processStart, 1'700'000'000.0);
        EXPECT_EQ(takeSnapshots().size(), 0u) << "recording the start is no change";
    }

    // Mail quits and a new process gets its pid before the worker hears of it.
    std::promise<void> release = holdWorker();
    desktop.exitProcess(mailPid);
    addApp(mailPid, "Other", 1'700'000'500.0);
    release.set_value();
    onWorker([] {});

    EXPECT_EQ(takeLines(), (Lines{closedLine,
                                  "PRUNE Left: window gone — Mail — ‹title› (" + GetParam().reason +
                                      "; trigger=window closed notification)",
                                  "MODEL Left=[] | Right=[] | invariant=OK"}));
}

INSTANTIATE_TEST_SUITE_P(
    StartTimes, PidReuseTest,
    ::testing::Values(ReuseCase{"StartRecorded", true, "pid reused: process start differs"},
                      // Never judged by a start it never saw: the new start is recorded and
                      // the stale element decides.
                      ReuseCase{"StartNeverRecorded", false,
                                "no re-matching configured; AX reference invalid; process exists, start matches"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora

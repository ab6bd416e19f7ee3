// Whether saved records and proofs still name the same window of the same process, the
// tolerances they compare with, and the counts of accessibility identifiers.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {
namespace {

using App = RestoreEnvironment::App;
// The saved records, the simulated process and the window facts share these values, so each row
// differs from a match only in what it changes.
constexpr std::int32_t pid = 500;
constexpr double launch = 1'700'000'000.25;
const Rect frame{100, 50, 800, 600};

// Answers for the one pid only. A lookup with any other pid finds no application and shows up as
// "app not running" instead of passing unnoticed.
RestoreEnvironment withApp(std::optional<App> app) {
    RestoreEnvironment env;
    env.app = [app](std::int32_t asked) { return asked == pid ? app : std::nullopt; };
    return env;
}

// A program path in the field for the bundle identifier. Another path there means another program,
// whereas a saved class name, as in savedUnderClass, is not held against the process.
const std::string mail = "/usr/lib/mail/mail";

// Without a source the saved time is a launch date; "sysctl" marks a kernel start. The window
// number 4711 is the one the window lists below contain or lack.
SavedWindow saved(std::optional<std::string> source = std::nullopt, double launchTime = launch) {
    return {mail, pid, launchTime, 4711, std::move(source)};
}

// A record saved when a process was named after the class of one of its windows.
SavedWindow savedUnderClass() {
    // Only the name differs from an ordinary record; process, start and window number stay the
    // same, so the start has to decide.
    SavedWindow record = saved();
    record.bundleID = "Mailcompose";
    return record;
}

// Each coordinate is compared by itself, not their sum: x, y and height may all be off by 3 at
// once and the frame is still the same. Near allows 6 in the same way. Two starts are the same at
// 0.9 ms apart and different at 1.1 ms.
TEST(ToleranceTest, BoundariesAreInclusive) {
    EXPECT_TRUE(isNear(frame, Rect{100, 50, 806, 600}));
    EXPECT_FALSE(isNear(frame, Rect{100, 50, 806.5, 600}));
    EXPECT_TRUE(isSameFrame(frame, Rect{97, 53, 800, 597}));
    EXPECT_FALSE(isSameFrame(frame, Rect{100, 50, 800, 603.5}));
    // Every ordered comparison with NaN is false, so the tolerance has to be written as "within
    // the limit". Written as "not beyond the limit", it would accept a frame or a start that is
    // not a number.
    EXPECT_FALSE(isNear(frame, Rect{100, 50, std::numeric_limits<double>::quiet_NaN(), 600}));
    EXPECT_TRUE(isSameStart(0.5, 0.5009));
    EXPECT_FALSE(isSameStart(0.5, 0.501));
    // Times since 1970 carry about 0.2 microseconds of precision.
    EXPECT_TRUE(isSameStart(launch, launch + 0.0009));
    // The two checks at this size stay 0.1 ms away from the limit on either side, far more than
    // the rounding of such a large number, so they do not depend on how it rounds.
    EXPECT_FALSE(isSameStart(launch, launch + 0.0011));
    EXPECT_FALSE(isSameStart(launch, std::numeric_limits<double>::quiet_NaN()));
}

// An application carries a launch date or a kernel start, and the saved time is compared only with
// the one of its own kind. KernelStartSavedLaunchDateNow has the same numeric value on both sides
// and is refused all the same, because the two come from different clocks of record. A source that
// is not known matches neither.
TEST(SameProcessTest, BundleAndStartOfTheSavedKind) {
    const struct {
        const char* name;
        std::optional<App> app;
        SavedWindow saved;
        // Empty means the same process; otherwise it is the text that says why not.
        std::optional<std::string> reason;
    } cases[] = {
        {"SameLaunchDate", App{mail, launch + 0.0009, {}}, saved(), std::nullopt},
        {"LaunchDateDiffers", App{mail, launch + 0.0011, {}}, saved(), "pid reused (launch time differs)"},
        {"NotRunning", std::nullopt, saved(), "app not running"},
        {"OtherBundle", App{"/usr/bin/files", launch, {}}, saved(), "pid reused (bundle ID differs)"},
        {"NoBundle", App{std::nullopt, launch, {}}, saved(), "pid reused (bundle ID differs)"},
        // A kernel start saved for an application that now has a launch date: another process.
        {"KernelStartSavedLaunchDateNow", App{mail, launch, {}}, saved("sysctl"), "pid reused (launch time differs)"},
        {"SameKernelStart", App{mail, {}, launch}, saved("sysctl"), std::nullopt},
        {"LaunchDateSavedKernelStartNow", App{mail, {}, launch}, saved(), "pid reused (launch time differs)"},
        {"NoStartNow", App{mail, {}, {}}, saved("sysctl"), "pid reused (launch time differs)"},
        {"UnknownSource", App{mail, {}, launch}, saved("proc"), "pid reused (launch time differs)"},
        // The start tells a reused pid exactly; the class says nothing about the process.
        {"ClassSavedBefore", App{mail, launch + 0.0009, {}}, savedUnderClass(), std::nullopt},
        {"ClassSavedBeforeOtherStart", App{mail, launch + 0.0011, {}}, savedUnderClass(),
         "pid reused (launch time differs)"},
        {"ClassSavedBeforeNoBundle", App{std::nullopt, launch, {}}, savedUnderClass(),
         "pid reused (bundle ID differs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::sameProcess(c.saved, withApp(c.app)), c.reason);
    }
}

// Where both sides have a boot start, it replaces the launch time in both directions. Equal ticks
// accept a launch time 7.5 s off, while 4201 instead of 4200 is refused although the launch times
// are equal. The boot's name has to match too, since the same tick count can occur again after a
// restart.
TEST(SameProcessTest, TheBootClockDecidesWhereTheRecordAndTheDesktopBothKnowIt) {
    // The wall clock stepped 7.5 s between the two runs, and the start of the boot was
    // computed again: the launch times differ though the process is the same.
    const BootStart boot{"boot-1", 4'200};
    // 7.5 s is far beyond the tolerance of about a millisecond, so this application can only be
    // accepted by its ticks.
    const App stepped{mail, launch + 7.5, {}};
    // An empty start gives a record saved without ticks, which has to be judged by its launch
    // time.
    const auto withBoot = [](std::optional<BootStart> start) {
        SavedWindow record = saved();
        record.bootStart = std::move(start);
        return record;
    };
    const struct {
        const char* name;
        SavedWindow saved;
        App app;
        // What the desktop reads now; empty where it cannot read the ticks.
        std::optional<BootStart> live;
        std::optional<std::string> reason;
    } cases[] = {
        {"SameTicksAfterAClockStep", withBoot(boot), stepped, boot, std::nullopt},
        {"OtherTicks", withBoot(boot), App{mail, launch, {}}, BootStart{"boot-1", 4'201},
         "pid reused (launch time differs)"},
        {"AnotherBoot", withBoot(boot), App{mail, launch, {}}, BootStart{"boot-2", 4'200},
         "pid reused (launch time differs)"},
        // An older record, or a desktop that cannot read the ticks: the launch time decides.
        {"OlderRecordSameLaunch", withBoot(std::nullopt), App{mail, launch, {}}, boot, std::nullopt},
        {"OlderRecordAfterAClockStep", withBoot(std::nullopt), stepped, boot, "pid reused (launch time differs)"},
        {"TicksUnreadable", withBoot(boot), stepped, std::nullopt, "pid reused (launch time differs)"},
        // The program still has to agree.
        {"SameTicksOtherProgram", withBoot(boot), App{"/usr/bin/files", launch, {}}, boot,
         "pid reused (bundle ID differs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreEnvironment env = withApp(c.app);
        // The row's value is copied into the function, and it is given out only for the pid of the
        // record, so asking about another process would find no ticks.
        env.bootStart = [live = c.live](std::int32_t asked) { return asked == pid ? live : std::nullopt; };
        EXPECT_EQ(RegistrationMatcher::sameProcess(c.saved, env), c.reason);
    }
}

// Both conditions are needed because numbers and pids can each be used again: the record's process
// must still be the same one, and number 4711 must be listed under it. In ProcessReused the number
// and pid both match, and only the launch time, one second later, gives the reuse away.
TEST(StillValidTest, SameProcessStillOwnsTheNumber) {
    const struct {
        const char* name;
        std::optional<App> app;
        std::vector<CGWindowFact> windows;
        bool valid;
    } cases[] = {
        {"Owned", App{mail, launch, {}}, {{4711, pid, frame}}, true},
        {"NumberGone", App{mail, launch, {}}, {{4712, pid, frame}}, false},
        {"NumberOfAnotherProcess", App{mail, launch, {}}, {{4711, pid + 1, frame}}, false},
        {"ProcessReused", App{mail, launch + 1, {}}, {{4711, pid, frame}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreEnvironment env = withApp(c.app);
        env.cgWindows = c.windows;
        EXPECT_EQ(RegistrationMatcher::stillValid(saved(), env), c.valid);
    }
}

// Ambiguity is judged with the wide tolerance and the match with the narrow one. In Unique, window
// 7 is off by 3 in x and y, 8 belongs to another process and 9 is far away, so 7 is the answer. In
// TwoNear, window 7 fits exactly, but 8 is only 6 away and so there is no answer.
TEST(WindowIDTest, TheOneWindowOfTheProcessAtTheFrame) {
    const struct {
        const char* name;
        // Empty when the frame is not known; then even a single window of the process is not
        // taken.
        std::optional<Rect> frame;
        std::vector<CGWindowFact> windows;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"Unique", frame, {{7, pid, Rect{103, 47, 800, 600}}, {8, pid + 1, frame}, {9, pid, Rect{0, 0, 10, 10}}}, 7},
        {"NoFrame", std::nullopt, {{7, pid, frame}}, std::nullopt},
        {"NearButNotTheSame", frame, {{7, pid, Rect{105, 50, 800, 600}}}, std::nullopt},
        {"TwoNear", frame, {{7, pid, frame}, {8, pid, Rect{106, 50, 800, 600}}}, std::nullopt},
        {"OnlyOtherProcesses", frame, {{8, pid + 1, frame}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreEnvironment env;
        env.cgWindows = c.windows;
        EXPECT_EQ(RegistrationMatcher::windowID(pid, c.frame, env), c.id);
    }
}

// Only a fact that contradicts the proof breaks it. What cannot be read does not: a missing probe,
// an unknown presence, an unreadable start or a proof made without a start all leave it standing.
// In ProvenWithoutStart the process start is 9 s off, but there is nothing to compare it with.
TEST(ProofBrokenTest, ChecksInOrder) {
    const WindowProof proof{4711, pid, launch, "unique frame"};
    const struct {
        const char* name;
        std::int32_t pid;
        std::optional<ProcessPresence> presence;  // none: the environment has no probe
        // The start the environment reads now; the next field is the one stored in the proof.
        std::optional<double> start;
        std::optional<double> provenStart;
        std::vector<CGWindowFact> windows;
        std::optional<std::string> reason;
    } cases[] = {
        {"Holds", pid, ProcessPresence::exists(), launch, launch, {{4711, pid, frame}}, std::nullopt},
        {"AnotherProcess",
         pid + 1,
         ProcessPresence::exists(),
         launch,
         launch,
         {{4711, pid, frame}},
         "identity belongs to another process"},
        {"ProcessGone", pid, ProcessPresence::gone(), launch, launch, {{4711, pid, frame}}, "process gone (ESRCH)"},
        {"NoProbe", pid, std::nullopt, launch, launch, {{4711, pid, frame}}, std::nullopt},
        {"UnknownPresence", pid, ProcessPresence::unknown(5), launch, launch, {{4711, pid, frame}}, std::nullopt},
        {"StartDiffers",
         pid,
         ProcessPresence::exists(),
         launch + 0.0011,
         launch,
         {{4711, pid, frame}},
         "pid reused (process start differs)"},
        {"StartUnreadable", pid, ProcessPresence::exists(), std::nullopt, launch, {{4711, pid, frame}}, std::nullopt},
        {"ProvenWithoutStart",
         pid,
         ProcessPresence::exists(),
         launch + 9,
         std::nullopt,
         {{4711, pid, frame}},
         std::nullopt},
        {"WindowGone", pid, ProcessPresence::exists(), launch, launch, {{4712, pid, frame}}, "CG#4711 gone"},
        // The first window of that number decides.
        {"WindowTakenOver",
         pid,
         ProcessPresence::exists(),
         launch,
         launch,
         {{4711, pid + 1, frame}, {4711, pid, frame}},
         "CG#4711 now belongs to another process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreEnvironment env;
        // Left unset for the row without a probe, so proofBroken has to cope with its absence
        // instead of calling it.
        if (c.presence) env.processPresence = [presence = *c.presence](std::int32_t) { return presence; };
        env.startTime = [start = c.start](std::int32_t) { return start; };
        env.cgWindows = c.windows;
        // The rows share one proof, so each works on a copy and changes only the start.
        WindowProof tested = proof;
        tested.processStart = c.provenStart;
        EXPECT_EQ(RegistrationMatcher::proofBroken(tested, c.pid, env), c.reason);
    }
}

TEST(IdentifierCountsTest, PresentAbsentDuplicated) {
    using Counts = RegistrationMatcher::IdentifierCounts;
    const struct {
        const char* name;
        std::vector<std::optional<std::string>> identifiers;
        // Present, absent and duplicated, in this order. Every holder of a repeated identifier
        // counts as duplicated, not just the extra ones: "doc" three times and "inspector" once
        // give 4 present and 3 duplicated, and the missing one gives 1 absent. Present and absent
        // together make up the whole list.
        Counts counts;
    } cases[] = {
        {"None", {}, {0, 0, 0}},
        {"EmptyCountsAsAbsent", {"", std::nullopt, "main"}, {1, 2, 0}},
        {"EachDuplicateCounted", {"doc", "doc", "doc", "inspector", std::nullopt}, {4, 1, 3}},
        {"TwoPairs", {"a", "b", "a", "b"}, {4, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::identifierCounts(c.identifiers), c.counts);
    }
}

}  // namespace
}  // namespace pivora

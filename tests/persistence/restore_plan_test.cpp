// Which live window a saved window is at launch, and the restore plan built from those
// verdicts: what is registered again, kept for a later launch or dropped, with the log
// lines, on facts alone; then minimised and full screen windows on the simulated desktop over
// two launches.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "environment_scene.h"
#include "log/log_redactor.h"
#include "persistence/registration_matcher.h"

namespace pivora {

// Runs RegistrationMatcher on hand-built facts and compares whole results, log lines included,
// with expected values. A Scene gathers the facts of one launch, its env() turns them into a
// RestoreEnvironment, and the helpers build saved records that agree with those facts until a test
// changes one. The tests climb from identify and inSameFrameStack for single windows, through
// keepOrOffer for slots that cannot be restored, to plan, which joins both. The last fixture takes
// its environment from a SimDesktop instead. This printer makes failed verdict comparisons
// readable; it stands outside the unnamed namespace because gtest finds it by argument-dependent
// lookup.
void PrintTo(const RegistrationMatcher::Verdict& verdict, std::ostream* out) {
    using Kind = RegistrationMatcher::Verdict::Kind;
    // Only the window handle is printed for an identified verdict, so two that differ in the
    // process alone read the same in a failure message. The other two kinds print their reason,
    // which is the text the plan's log lines end with.
    if (verdict.kind == Kind::identified) *out << "identified handle " << verdict.element.window;
    else *out << (verdict.kind == Kind::keep ? "keep: " : "gone: ") << verdict.reason;
}

namespace {

using Verdict = RegistrationMatcher::Verdict;
using Scene = EnvironmentScene;
using Kind = Scene::Kind;

// Process ids, not window numbers: they come back as pid=500 and pid=600 in the expected log
// lines.
constexpr std::int32_t mail = 500;
constexpr std::int32_t notes = 600;
// Start time shared by record() and appOf(), so a record matches its running application until a
// case changes one side. A quarter second is exact in a double, so equal times compare equal;
// cases use launch + 1 for a process that was started again.
constexpr double launch = 1'700'000'000.25;
// launched() puts this display alone in activeDisplays. The other name therefore stands for a
// saved display that is not connected or on.
const std::string shown = "display-a";
const std::string hidden = "display-b";
// The frame a scene window gets when none is given. The stack cases measure from its origin at
// 100, 50: {106, 44, 800, 600} is six points off in both coordinates.
constexpr Rect frameA = Scene::frame;
// Far enough from frameA that a window here does not form a stack with one there.
const Rect frameB{1000, 50, 400, 300};

// Any pid other than mail yields the path of Notes, so records of a third process, such as pid
// 700, are built by hand.
std::string bundleOf(std::int32_t pid) { return pid == mail ? "/usr/bin/mail" : "/usr/bin/notes"; }
// A record without class, marks, time source or boot start. Tests add those fields where they
// matter, which keeps the plain record a match for appOf().
SavedWindow record(std::int32_t pid, std::uint32_t number) { return {bundleOf(pid), pid, launch, number}; }
// The running application with the facts its records were saved with.
Scene::App appOf(std::int32_t pid) { return {bundleOf(pid), launch, {}}; }
// A window's element; its handle is its window number, as on X11.
Element element(std::int32_t pid, std::uint32_t number) { return Element::forWindow(pid, number); }
// The index is zero-based while the log counts from one: index 2 is logged as "slot 3". `current`
// is a position in `windows`, not a window number, and -1 means that none was shown.
SavedSlot slot(const std::string& display, int index, int current, std::vector<SavedWindow> windows) {
    return {display, SlotID{index}, current, std::move(windows)};
}

// The facts of one launch: display-a is on, and only the applications named run, each
// with the saved facts of its records. Window numbers are named only with
// `everyNumberNamed`.
Scene launched(std::initializer_list<std::int32_t> running = {}) {
    // Starts from an empty scene without windows and without a stack-front check; callers chain
    // window() and the like onto the result.
    Scene scene;
    scene.activeDisplays = {shown};
    // A pid the scene does not mention counts as ended rather than unknown. Without this, a record
    // of an application that is not running would be kept, as an unknown presence does not speak
    // against a window.
    scene.unnamedProcesses = ProcessPresence::gone();
    for (const std::int32_t pid : running) scene.app(pid, appOf(pid));
    return scene;
}

// A stack of two windows of Mail at frameA, CG#11 in front, and its check's answers.
Scene stack() { return launched({mail}).window(mail, 11).window(mail, 12); }
// Gives the same answer whatever process and frame are asked about. The answer is captured by
// value, so the returned function stays valid after the argument is gone.
auto answering(StackFrontCheck answer) {
    return [answer](std::int32_t, const Rect&) { return answer; };
}
// A check that must not be asked.
StackFrontCheck unasked(std::int32_t, const Rect&) {
    // ADD_FAILURE rather than FAIL, since FAIL returns from the function and cannot be used in one
    // that returns a value. The test fails but runs on, so a refusal is returned as the answer.
    ADD_FAILURE() << "stack-front check asked";
    return StackFrontCheck::refused("unasked");
}

// Takes the scene by value and returns the changed copy, so a table row can alter one fact inside
// a single expression.
Scene with(Scene scene, const std::function<void(Scene&)>& change) {
    change(scene);
    return scene;
}
// Sets both marks at once; an empty optional clears the one not wanted. Either mark keeps a living
// window from being restored, as the cases below show.
SavedWindow marked(SavedWindow window, std::optional<std::string> identifiedBy,
                   std::optional<std::string> keptBecause) {
    window.identifiedBy = std::move(identifiedBy);
    window.keptBecause = std::move(keptBecause);
    return window;
}

// One saved window identified on the facts of one scene.
struct IdentifyCase {
    // Shown by SCOPED_TRACE when the row fails, which is the one way to tell which row of a table
    // it was.
    const char* name;
    Scene scene;
    SavedWindow saved;
    Verdict verdict;
};
// Taking the array by reference lets N be deduced, so the loop covers the whole table without a
// separate count.
template <std::size_t N>
void expectVerdicts(const IdentifyCase (&cases)[N]) {
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is built afresh from the row's own scene, so rows cannot influence one
        // another.
        EXPECT_EQ(RegistrationMatcher::identify(c.saved, c.scene.env()), c.verdict);
    }
}

// The reason for a stack of two windows. Where a stack-front check was asked, its result is
// appended after "; ", so the tests build those longer reasons from this string.
const std::string ambiguous = "ambiguous: 2 windows of the app share the frame";
// The text plan() itself writes into keptBecause for a window kept from a stack. A record built
// here with marked() must carry exactly this text to equal the planned one.
const std::string stackMark = "same-frame stack";

// The rows fix the order of the checks. The process comes first: a listed window does not help
// when the application is not running or its pid was reused. Then the window must exist and belong
// to that process, so a marked record whose window closed is gone, not kept. The marks follow, and
// only after them would frames or numbers be compared.
TEST(IdentifyTest, ProcessAndWindowFirst) {
    SavedWindow otherBundle = record(mail, 11);
    otherBundle.bundleID = "/usr/bin/other";
    // Saved when the process was named after the class of its first window.
    SavedWindow underClass = record(mail, 11);
    // A bare class name in place of a path is accepted although it differs from the running
    // application's bundle. The launch time then has to carry the proof: with launch + 1 the same
    // record is dropped as a reused pid.
    underClass.bundleID = "Mailcompose";
    const IdentifyCase cases[] = {
        {"NotRunning", launched().window(mail, 11), record(mail, 11), Verdict::gone("app not running")},
        {"PidReused", launched({mail}).window(mail, 11), otherBundle, Verdict::gone("pid reused (bundle ID differs)")},
        {"SavedUnderAWindowClass", launched({mail}).window(mail, 11), underClass,
         Verdict::identified(element(mail, 11))},
        {"SavedUnderAWindowClassProcessStartedAgain",
         launched().app(mail, Scene::App{bundleOf(mail), launch + 1, {}}).window(mail, 11), underClass,
         Verdict::gone("pid reused (launch time differs)")},
        {"WindowGone", launched({mail}).window(mail, 12), record(mail, 11), Verdict::gone("window gone")},
        // The number names a window of another process now: never that one.
        {"NumberReused", launched({mail, notes}).window(notes, 11), record(mail, 11),
         Verdict::gone("CG window owned by another process")},
        {"NumberReusedWhereNumbersAreNamed",
         with(launched({mail, notes}).window(notes, 11), [](Scene& s) { s.everyNumberNamed = true; }), record(mail, 11),
         Verdict::gone("CG window owned by another process")},
        // The two marks keep a record before any frame or number is looked at.
        {"IdentifiedByExclusion", with(stack(), [](Scene& s) { s.everyNumberNamed = true; }),
         marked(record(mail, 11), "exclusion", {}),
         Verdict::keep("identified by exclusion — not restored automatically")},
        {"KeptFromAStack", with(stack(), [](Scene& s) { s.stackFrontCheck = unasked; }),
         marked(record(mail, 11), {}, stackMark),
         Verdict::keep("kept from a same-frame stack — not restored automatically")},
        {"MarkedButGone", launched({mail}), marked(record(mail, 11), {}, stackMark), Verdict::gone("window gone")},
        // Hidden by its application: in no list, yet the same number of the same process.
        {"HiddenByItsApplication", launched({mail}).hiddenByItsApplication(mail, 11), record(mail, 11),
         Verdict::identified(element(mail, 11))},
        {"HiddenAndIdentifiedByExclusion", launched({mail}).hiddenByItsApplication(mail, 11),
         marked(record(mail, 11), "exclusion", {}),
         Verdict::keep("identified by exclusion — not restored automatically")},
        {"HiddenUnderAnotherProcess", launched({mail, notes}).hiddenByItsApplication(notes, 11), record(mail, 11),
         Verdict::gone("window gone")},
        {"HiddenByAProcessStartedAgain",
         launched().app(mail, Scene::App{bundleOf(mail), launch + 1, {}}).hiddenByItsApplication(mail, 11),
         record(mail, 11), Verdict::gone("pid reused (launch time differs)")},
    };
    expectVerdicts(cases);
}

// A process that reconnects to the X server may give a saved window's number to another of
// its windows: the saved class tells them apart.
TEST(IdentifyTest, TheSavedClassMustMatchTheWindowsOwn) {
    // The class is one more check on a window whose number and process already agree. Two classes
    // that are both known and differ drop the record; if either side is missing, the window is
    // identified as if no class had been saved.
    SavedWindow compose = record(mail, 11);
    compose.windowClass = "Mailcompose";
    // Turns on named window numbers, to show that even an exact match by number does not outweigh
    // a different class.
    const auto named = [](Scene scene) {
        scene.everyNumberNamed = true;
        return scene;
    };
    // A gone verdict, not a keep: the number now means another window, so waiting for a later
    // launch would not bring the saved one back.
    const Verdict reused = Verdict::gone("window class differs");
    const IdentifyCase cases[] = {
        {"SameClass", launched({mail}).window(mail, 11).classed(11, "Mailcompose"), compose,
         Verdict::identified(element(mail, 11))},
        {"AnotherClass", launched({mail}).window(mail, 11).classed(11, "Mailviewer"), compose, reused},
        {"AnotherClassWhereNumbersAreNamed", named(launched({mail}).window(mail, 11).classed(11, "Mailviewer")),
         compose, reused},
        {"AnotherClassHidden", launched({mail}).hiddenByItsApplication(mail, 11).classed(11, "Mailviewer"), compose,
         reused},
        {"AnotherClassMinimised", launched({mail}).window(mail, 11, frameA, Kind::minimized).classed(11, "Mailviewer"),
         compose, reused},
        // What is not known does not speak against the window.
        {"ClassUnreadable", launched({mail}).window(mail, 11), compose, Verdict::identified(element(mail, 11))},
        {"SavedWithoutClass", launched({mail}).window(mail, 11).classed(11, "Mailviewer"), record(mail, 11),
         Verdict::identified(element(mail, 11))},
    };
    expectVerdicts(cases);

    // Dropped, its place is offered as a candidate.
    const RestorePlan plan = RegistrationMatcher::plan(
        {1, {slot(shown, 0, 0, {compose})}}, launched({mail}).window(mail, 11).classed(11, "Mailviewer").env());
    // Slot index 0 and position 0 both appear as 1 in the log line.
    EXPECT_EQ(plan.lines.at(0), "RESTORE: slot 1 [1] pid=500 CG#11 dropped — window class differs");
    ASSERT_EQ(plan.skeleton.size(), 1u);
    // An item holds the record, whether its window was lost, and whether it was the shown one.
    // Both flags are true here, as the slot's single window was dropped and `current` was 0.
    EXPECT_EQ(plan.skeleton[0].items, (std::vector<SkeletonDraft::Item>{{compose, true, true}}));
}

// everyNumberNamed stays off, so the accessibility window has to be found by its frame. Exactly
// one match identifies; none or several keep the record, because the window is still listed and
// may be told apart at a later launch. A dialog is gone instead.
TEST(IdentifyTest, ByFrame) {
    const struct {
        const char* name;
        Scene scene;
        Verdict verdict;
    } cases[] = {
        {"OnlyWindowAtTheFrame", launched({mail}).window(mail, 11).window(mail, 12, frameB),
         Verdict::identified(element(mail, 11))},
        // Minimised, on another workspace or full screen: the same window, away for now.
        {"Minimised", launched({mail}).window(mail, 11, frameA, Kind::minimized),
         Verdict::identified(element(mail, 11))},
        {"FullScreen", launched({mail}).window(mail, 11, frameA, Kind::fullScreen),
         Verdict::identified(element(mail, 11))},
        {"Dialog", launched({mail}).window(mail, 11, frameA, Kind::dialog), Verdict::gone("not a standard window")},
        {"NoAccessibilityWindow", with(launched({mail}).window(mail, 11), [](Scene& s) { s.ax.clear(); }),
         Verdict::keep("AX window not unique (0 matches)")},
        {"TwoAccessibilityWindows",
         with(launched({mail}).window(mail, 11),
              [](Scene& s) {
                  // A second accessibility window at the same frame while the window list still
                  // has one. The list alone is no stack, so the count of two comes from the
                  // accessibility side.
                  s.ax.push_back({element(mail, 99), frameA, true});
              }),
         Verdict::keep("AX window not unique (2 matches)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::identify(record(mail, 11), c.scene.env()), c.verdict);
    }
}

// With frames alone, a window in a stack is identified only if the check proves that it is the
// front one and its element is among the application's accessibility windows. Any other answer
// keeps the record, and its reason says how far the proof got.
TEST(IdentifyTest, InsideAStackByTheStackFrontCheck) {
    // The proof names the window number, its element and a note. The note does not show up in any
    // expected verdict.
    const StackFrontCheck front11 = StackFrontCheck::provenFront(11, element(mail, 11), "note");
    const struct {
        const char* name;
        Scene scene;
        Verdict verdict;
    } cases[] = {
        {"NoCheck", stack(), Verdict::keep(ambiguous)},
        // Windows within 6 points make a stack, though only one is at the frame.
        {"NearIsEnough", launched({mail}).window(mail, 11).window(mail, 12, {105, 50, 800, 600}),
         Verdict::keep(ambiguous)},
        {"OtherProcessesDoNotCount", launched({mail, notes}).window(mail, 11).window(notes, 12),
         Verdict::identified(element(mail, 11))},
        {"Refused",
         with(stack(), [](Scene& s) { s.stackFrontCheck = answering(StackFrontCheck::refused("AX hit-test failed")); }),
         Verdict::keep(ambiguous + "; front not proven: AX hit-test failed")},
        {"AnotherInFront",
         with(stack(),
              [](Scene& s) {
                  // The check succeeds, but for CG#12. That proves nothing about which element
                  // CG#11 is, so the saved window is kept and the reason names the front one.
                  s.stackFrontCheck = answering(StackFrontCheck::provenFront(12, element(mail, 12), "note"));
              }),
         Verdict::keep(ambiguous + "; only the front one (CG#12) can be identified")},
        {"ProvenFront", with(stack(), [&](Scene& s) { s.stackFrontCheck = answering(front11); }),
         Verdict::identified(element(mail, 11))},
        {"ProvenFrontNotListed",
         with(stack(),
              [](Scene& s) {
                  // The number is right, yet handle 99 is not in the scene's accessibility
                  // windows. A proven front is not enough by itself; its element must be found
                  // there too.
                  s.stackFrontCheck = answering(StackFrontCheck::provenFront(11, element(mail, 99), "note"));
              }),
         Verdict::keep(ambiguous + "; the front window is not among the app's AX windows at this frame")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::identify(record(mail, 11), c.scene.env()), c.verdict);
    }
}

// Once the desktop names the numbers, frames no longer decide. The rows repeat situations that the
// two tests before this one keep, such as a stack or two accessibility windows at one frame, and
// expect an identified window.
TEST(IdentifyTest, ByWindowNumberWhereTheDesktopNamesIt) {
    const auto named = [](Scene scene) {
        scene.everyNumberNamed = true;
        // Fails the test if the check is asked at all. It stands in the helper so that the rule is
        // tested in each row, not only in the stacks.
        scene.stackFrontCheck = unasked;
        return scene;
    };
    const struct {
        const char* name;
        Scene scene;
        // Varies here, unlike in the tests above, because the window behind in a stack must be
        // found as surely as the one in front.
        std::uint32_t number;
        Verdict verdict;
    } cases[] = {
        // Exactly the window, also behind another one at the same frame: no hit test.
        {"FrontOfAStack", named(stack()), 11, Verdict::identified(element(mail, 11))},
        {"BehindInAStack", named(stack()), 12, Verdict::identified(element(mail, 12))},
        // Two accessibility windows at the frame do not matter either.
        {"FramesAmbiguous",
         named(with(launched({mail}).window(mail, 11),
                    [](Scene& s) {
                        // The same extra element gives "2 matches" when the search goes by frame;
                        // by number it is ignored, since its handle is 99 and not 11.
                        s.ax.push_back({element(mail, 99), frameA, true});
                    })),
         11, Verdict::identified(element(mail, 11))},
        {"MinimisedInAStack", named(stack().closed(12).window(mail, 12, frameA, Kind::minimized)), 12,
         Verdict::identified(element(mail, 12))},
        {"FullScreenInAStack", named(stack().closed(12).window(mail, 12, frameA, Kind::fullScreen)), 12,
         Verdict::identified(element(mail, 12))},
        {"Dialog", named(launched({mail}).window(mail, 11, frameA, Kind::dialog)), 11,
         Verdict::gone("not a standard window")},
        {"NotAmongTheNamed",
         named(
             with(stack(),
                  [](Scene& s) { std::erase_if(s.ax, [](const AXWindowFact& w) { return w.element.window == 11; }); })),
         11, Verdict::keep("no AX window of the app is CG#11")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CG#11 without an accessibility window of that number is kept rather than gone: the
        // window list still has it, so only the accessibility side is missing for now.
        EXPECT_EQ(RegistrationMatcher::identify(record(mail, c.number), c.scene.env()), c.verdict);
    }
}

// The limit of six points holds for each coordinate by itself: {106, 44} is 6 off in x and 6 in y,
// about 8.5 in a straight line, and still counts, while 7 in x alone does not. The saved window
// must itself be listed under the saved process; two other windows stacked on each other, or a
// stack of another process, give false. No application is started, so the answer rests on the
// windows alone.
TEST(InSameFrameStackTest, AnotherWindowOfTheProcessWithinSixPoints) {
    const struct {
        const char* name;
        Scene scene;
        bool inStack;
    } cases[] = {
        {"Alone", launched().window(mail, 11).window(mail, 12, frameB), false},
        {"SixPointsOff", launched().window(mail, 11).window(mail, 12, {106, 44, 800, 600}), true},
        {"SevenPointsOff", launched().window(mail, 11).window(mail, 12, {107, 50, 800, 600}), false},
        {"AnotherProcessOnTop", launched().window(mail, 11).window(notes, 12), false},
        {"NumberOfAnotherProcess", launched().window(notes, 11).window(notes, 12), false},
        {"NoSuchWindow", launched().window(mail, 12).window(mail, 13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMatcher::inSameFrameStack(record(mail, 11), c.scene.env()), c.inStack);
    }
}

// ---- Slots that cannot be restored now ----

TEST(KeepOrOfferTest, AWindowIsAliveWhileNothingKnownSpeaksAgainstIt) {
    // Begins with a record's process running and its window listed, then lets the row replace
    // facts directly in the environment. This reaches states a Scene is not used for here, such as
    // a reader that is null.
    const auto env = [](const std::function<void(RestoreEnvironment&)>& change) {
        RestoreEnvironment e = launched({mail}).window(mail, 11).env();
        change(e);
        return e;
    };
    // Answers for whatever pid is asked, with the given facts copied into the function. An empty
    // optional means the fact is not known, which must not be taken as a difference.
    const auto app = [](std::optional<std::string> bundle, std::optional<double> launchTime,
                        std::optional<double> kernelStart) {
        return [=](std::int32_t) { return std::optional(RestoreEnvironment::App{bundle, launchTime, kernelStart}); };
    };
    SavedWindow kernelRecord = record(mail, 11);
    // Marks the saved time as a kernel start, so it is compared with the kernel's start of the
    // process. The rows using this record leave the launch date empty to show that it is not
    // needed.
    kernelRecord.startTimeSource = "sysctl";
    const struct {
        const char* name;
        RestoreEnvironment env;
        SavedWindow saved;
        // False means something known contradicts the record. Compare the rows with an empty list:
        // an empty list that was read drops the window, an empty one that is unavailable keeps it.
        bool alive;
    } cases[] = {
        {"RunningAndListed", env([](RestoreEnvironment&) {}), record(mail, 11), true},
        {"ProcessGone",
         env([](RestoreEnvironment& e) { e.processPresence = [](std::int32_t) { return ProcessPresence::gone(); }; }),
         record(mail, 11), false},
        {"PresenceUnknown", env([](RestoreEnvironment& e) {
             // Unknown is not gone: the process could not be asked about, so the window is kept
             // for a later launch instead of being offered as lost.
             e.processPresence = [](std::int32_t) { return ProcessPresence::unknown(5); };
         }),
         record(mail, 11), true},
        {"NotListed", env([](RestoreEnvironment& e) { e.cgWindows.clear(); }), record(mail, 11), false},
        {"NotListedButHiddenByItsApplication", launched({mail}).hiddenByItsApplication(mail, 11).env(),
         record(mail, 11), true},
        {"ListedForAnotherProcess", env([](RestoreEnvironment& e) { e.cgWindows[0].pid = notes; }), record(mail, 11),
         false},
        {"ListUnavailable", env([](RestoreEnvironment& e) { e.cgWindows.clear(), e.cgListUnavailable = true; }),
         record(mail, 11), true},
        // The application's facts, where known, must agree with the record.
        {"NoApplicationFacts", env([](RestoreEnvironment& e) {
             // No facts about the application are no contradiction: the process exists and the
             // window is listed, which is enough to keep the record.
             e.app = [](std::int32_t) { return std::optional<RestoreEnvironment::App>(); };
         }),
         record(mail, 11), true},
        {"OtherBundle", env([&](RestoreEnvironment& e) { e.app = app("org.example.Other", launch, {}); }),
         record(mail, 11), false},
        {"BundleUnknown", env([&](RestoreEnvironment& e) { e.app = app({}, launch, {}); }), record(mail, 11), true},
        {"LaunchDiffers", env([&](RestoreEnvironment& e) { e.app = app(bundleOf(mail), launch + 1, {}); }),
         record(mail, 11), false},
        {"KernelStartDiffers", env([&](RestoreEnvironment& e) { e.app = app(bundleOf(mail), {}, launch + 1); }),
         kernelRecord, false},
        {"KernelStartAgrees", env([&](RestoreEnvironment& e) { e.app = app(bundleOf(mail), {}, launch); }),
         kernelRecord, true},
        {"NoTimeKnown", env([&](RestoreEnvironment& e) { e.app = app(bundleOf(mail), {}, {}); }), kernelRecord, true},
        // A process without an application face must still be the one saved.
        {"NoApplicationFactsOtherStart", env([](RestoreEnvironment& e) {
             e.app = [](std::int32_t) { return std::optional<RestoreEnvironment::App>(); };
             // With no application facts, the start time is asked of the process itself. It is one
             // second off the saved one, so the pid now means another process although the window
             // is still listed under it.
             e.startTime = [](std::int32_t) { return std::optional(launch + 1); };
         }),
         kernelRecord, false},
        // Without a presence reader the same process must still run.
        {"NoPresenceReaderSameProcess", env([](RestoreEnvironment& e) { e.processPresence = nullptr; }),
         record(mail, 11), true},
        {"NoPresenceReaderNotRunning", env([](RestoreEnvironment& e) {
             // Both sources that could show the process running are taken away. Without a presence
             // reader the application's facts are the remaining proof of life, and their absence
             // now counts against the window, unlike in the row NoApplicationFacts.
             e.processPresence = nullptr, e.app = [](std::int32_t) { return std::optional<RestoreEnvironment::App>(); };
         }),
         record(mail, 11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plan for each row, because keepOrOffer adds to the one it is given.
        RestorePlan plan;
        RegistrationMatcher::keepOrOffer(slot(shown, 0, 0, {c.saved}), c.env, plan);
        // The counters count windows while `later` and `gone` hold slots; with one window in the
        // slot both come to one or zero.
        EXPECT_EQ(plan.laterCount, c.alive ? 1 : 0);
        EXPECT_EQ(plan.droppedCount, c.alive ? 0 : 1);
        EXPECT_EQ(plan.later.size(), c.alive ? 1u : 0u);
        EXPECT_EQ(plan.gone.size(), c.alive ? 0u : 1u);
        EXPECT_EQ(plan.skeleton.size(), c.alive ? 0u : 1u) << "a skeleton only for a slot that lost a window";
        // keepOrOffer writes no log lines; plan() logs for the whole slot, as the tests on an
        // inactive display and on missing trust show.
        EXPECT_TRUE(plan.lines.empty());
    }
}

TEST(KeepOrOfferTest, ShownWindowStaysOnlyWhenEveryWindowLives) {
    const RestoreEnvironment env = launched({mail}).window(mail, 11).window(mail, 12, frameB).env();
    RestorePlan plan;
    // Both windows live, so the slot is kept unchanged and position 1 still means CG#12.
    RegistrationMatcher::keepOrOffer(slot(shown, 1, 1, {record(mail, 11), record(mail, 12)}), env, plan);
    // Position 1 is CG#13, which is gone, as is the window of Notes. The remaining list has a
    // single window, so the saved position would point past its end and is set back to 0. The call
    // uses the same plan, so its results are added after those of the first slot.
    RegistrationMatcher::keepOrOffer(slot(shown, 2, 1, {record(mail, 11), record(mail, 13), record(notes, 21)}), env,
                                     plan);
    const std::vector<SavedSlot> later{slot(shown, 1, 1, {record(mail, 11), record(mail, 12)}),
                                       slot(shown, 2, 0, {record(mail, 11)})};
    EXPECT_EQ(plan.later, later);
    EXPECT_EQ(plan.gone, (std::vector<SavedSlot>{slot(shown, 2, 0, {record(mail, 13), record(notes, 21)})}));
    // Only the slot that lost windows gets a skeleton. It lists living and lost windows in the
    // saved order and keeps the shown flag on CG#13, which the shortened `later` and `gone` slots
    // no longer tell.
    const std::vector<SkeletonDraft> skeleton{
        {shown,
         2,
         {{record(mail, 11), false, false}, {record(mail, 13), true, true}, {record(notes, 21), true, false}}}};
    EXPECT_EQ(plan.skeleton, skeleton);
    // Two windows of the first slot and CG#11 of the second; the two dropped are CG#13 and CG#21.
    EXPECT_EQ(plan.laterCount, 3);
    EXPECT_EQ(plan.droppedCount, 2);
}

// ---- The plan ----

TEST(PlanTest, WithoutTrustOrWindowListOneLineAndNothingRestored) {
    // Mail's window lives; Notes has quit.
    const SavedRegistrations saved{1, {slot(shown, 0, 0, {record(mail, 11), record(notes, 21)})}};
    // Both rows end in the same plan. In the first, the window of Notes is even listed, yet its
    // record is dropped because the process has ended; in the second, no list is there to ask, and
    // the processes decide alone.
    const struct {
        const char* name;
        Scene scene;
        std::string line;
    } cases[] = {
        {"NotTrusted", with(launched({mail}).window(mail, 11).window(notes, 21), [](Scene& s) { s.trusted = false; }),
         "RESTORE: Accessibility not trusted — 1 kept for a later launch"},
        // The presence of the process decides when the list cannot tell.
        {"ListUnavailable", with(launched({mail}).window(mail, 11), [](Scene& s) { s.listUnavailable = true; }),
         "RESTORE: window list unavailable — 1 kept for a later launch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RestorePlan plan = RegistrationMatcher::plan(saved, c.scene.env());
        // The single line replaces the per-window lines and the closing summary. It tells only
        // what was kept; the lost window shows in droppedCount and in the skeleton.
        EXPECT_EQ(plan.lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(plan.restore.empty());
        EXPECT_EQ(plan.restoredCount, 0);
        EXPECT_EQ(plan.later, (std::vector<SavedSlot>{slot(shown, 0, 0, {record(mail, 11)})}));
        EXPECT_EQ(plan.gone, (std::vector<SavedSlot>{slot(shown, 0, 0, {record(notes, 21)})}));
        // Mail's window was the shown one and lives; that of Notes is marked lost. The skeleton
        // holds both, so the slot can be offered as it was.
        const std::vector<SkeletonDraft> skeleton{
            {shown, 0, {{record(mail, 11), false, true}, {record(notes, 21), true, false}}}};
        EXPECT_EQ(plan.skeleton, skeleton);
        EXPECT_EQ(plan.droppedCount, 1);
    }
}

TEST(PlanTest, InactiveDisplayKeepsOrOffersTheWholeSlot) {
    const Scene scene = launched({mail}).window(mail, 11).window(mail, 12, frameB);
    // Index 1 is logged as slot 2. The shown window is CG#12 at position 2, behind a record that
    // will be dropped.
    const SavedRegistrations saved{1, {slot(hidden, 1, 2, {record(mail, 11), record(notes, 21), record(mail, 12)})}};
    const RestorePlan plan = RegistrationMatcher::plan(saved, scene.env());
    const std::vector<std::string> lines{
        "RESTORE: display display-b slot 2 not connected/on — 3 kept or offered",
        "RESTORE: 0 restored, 2 kept for later, 1 dropped",
    };
    EXPECT_EQ(plan.lines, lines);
    // With CG#21 taken out, CG#12 moves from position 2 to 1, yet `current` becomes 0: a slot that
    // lost a window does not carry its shown position over.
    EXPECT_EQ(plan.later, (std::vector<SavedSlot>{slot(hidden, 1, 0, {record(mail, 11), record(mail, 12)})}));
    EXPECT_EQ(plan.gone, (std::vector<SavedSlot>{slot(hidden, 1, 0, {record(notes, 21)})}));
    ASSERT_EQ(plan.skeleton.size(), 1u);
    // The skeleton is where the shown window survives: CG#12 lives, and its item at the old
    // position 2 still has the flag.
    EXPECT_TRUE(plan.skeleton[0].items[2].wasCurrent);
}

TEST(PlanTest, DuplicateRecordsAreDroppedOnActiveDisplaysOnly) {
    // The two windows have different frames, so both can be identified and the dropped copies are
    // due to the repeated records alone.
    const Scene scene = launched({mail}).window(mail, 11).window(mail, 12, frameB);
    // The inactive slot's copy of CG#11 is not decided, so it counts as not seen.
    const SavedRegistrations saved{1,
                                   {slot(hidden, 0, 0, {record(mail, 11)}),
                                    slot(shown, 0, 1, {record(mail, 11), record(mail, 12), record(mail, 11)}),
                                    slot(shown, 1, 0, {record(mail, 12)})}};
    const RestorePlan plan = RegistrationMatcher::plan(saved, scene.env());
    const std::vector<std::string> lines{
        "RESTORE: display display-b slot 1 not connected/on — 1 kept or offered",
        "RESTORE: slot 1 [1] pid=500 CG#11 restored",
        "RESTORE: slot 1 [2] pid=500 CG#12 restored",
        "RESTORE: slot 1 [3] pid=500 CG#11 dropped — duplicate record",
        "RESTORE: slot 2 [1] pid=500 CG#12 dropped — duplicate record",
        "RESTORE: 2 restored, 1 kept for later, 2 dropped",
    };
    // The copy on the inactive display comes first but does not use up CG#11, so the active slot
    // can still restore it. One window thus counts as kept and as restored. The two later copies
    // make up the two dropped, one in the same slot and one across slots.
    EXPECT_EQ(plan.lines, lines);
    // Position 1, CG#12, was restored, so it stays the shown window and is known for certain. Slot
    // index 1 has nothing left to restore and gets no entry.
    const std::vector<RestorePlan::Slot> restore{
        {shown, 0, 1, {{record(mail, 11), element(mail, 11)}, {record(mail, 12), element(mail, 12)}}, true}};
    EXPECT_EQ(plan.restore, restore);
    EXPECT_TRUE(plan.gone.empty()) << "a duplicate is neither kept nor offered";
    // Its window is back under another record, so nothing was lost and there is nothing to offer.
    EXPECT_TRUE(plan.skeleton.empty());
}

TEST(PlanTest, ARecordOfAGoneProcessLeavesItsNumberToTheLiveWindowNowUnderIt) {
    // Notes ended; its window number went to a window of Mail. Whichever record comes first,
    // Mail's is restored and Notes' is offered; two gone copies still count as one.
    const Scene scene = launched({mail}).window(mail, 11);
    for (const bool goneFirst : {true, false}) {
        SCOPED_TRACE(goneFirst ? "gone record first" : "live record first");
        // All three records carry the number 11, under pids 600, 500 and 600. Number alone must
        // therefore not decide what a duplicate is, or a record of Notes in front would push out
        // the live window of Mail.
        std::vector<SavedWindow> windows{record(notes, 11), record(mail, 11), record(notes, 11)};
        // Changes which record is met first; the last one stays a second copy of Notes' record in
        // either order.
        if (!goneFirst) std::swap(windows[0], windows[1]);
        const RestorePlan plan = RegistrationMatcher::plan({1, {slot(shown, 0, 0, windows)}}, scene.env());
        EXPECT_EQ(plan.restoredCount, 1);
        ASSERT_EQ(plan.restore.size(), 1u);
        EXPECT_EQ(plan.restore[0].windows, (std::vector<RestorePlan::Window>{{record(mail, 11), element(mail, 11)}}));
        // One record is offered although two were dropped: the second copy counts as dropped but
        // is not added here.
        EXPECT_EQ(plan.gone, (std::vector<SavedSlot>{slot(shown, 0, 0, {record(notes, 11)})}));
        EXPECT_EQ(plan.lines.back(), "RESTORE: 1 restored, 0 kept for later, 2 dropped");
        // Index 2 is the third record, whose window is a known loss by then. It is reported as a
        // duplicate, not as an application that is not running.
        EXPECT_EQ(plan.lines[2], "RESTORE: slot 1 [3] pid=600 CG#11 dropped — duplicate record");
    }
}

TEST(PlanTest, AnAccessibilityWindowIsRestoredForOneRecordOnly) {
    // An application whose accessibility layer tells none of its windows apart.
    Scene scene = launched({mail}).window(mail, 11).window(mail, 12, frameB);
    // Elements of one process now compare equal, so the element found for CG#12 is taken for the
    // one already restored for CG#11, although numbers and frames differ.
    scene.same = [](const Element& a, const Element& b) { return a.pid == b.pid; };
    const SavedRegistrations saved{1, {slot(shown, 0, 0, {record(mail, 11)}), slot(shown, 1, 0, {record(mail, 12)})}};
    const RestorePlan plan = RegistrationMatcher::plan(saved, scene.env());
    const std::vector<std::string> lines{
        "RESTORE: slot 1 [1] pid=500 CG#11 restored",
        "RESTORE: slot 2 [1] pid=500 CG#12 dropped — AX window already restored for another record",
        "RESTORE: 1 restored, 0 kept for later, 1 dropped",
    };
    // The second record is dropped after it was identified. Registering it as well would put what
    // the accessibility layer calls one window into two slots.
    EXPECT_EQ(plan.lines, lines);
    ASSERT_EQ(plan.restore.size(), 1u);
    EXPECT_EQ(plan.restore[0].slot, 0);
    // Treated like a duplicate: not gone, not kept and not offered, so the drop shows only in the
    // log and the counter.
    EXPECT_TRUE(plan.gone.empty());
    EXPECT_TRUE(plan.skeleton.empty());
    EXPECT_TRUE(plan.later.empty());
}

TEST(PlanTest, TheShownWindowIsTheLastRestoredOneAtOrBeforeTheSavedOne) {
    // Restored windows are listed; the others have no accessibility window and are kept.
    const struct {
        const char* name;
        int savedCurrent;
        std::vector<bool> restorable;
        int current;
        bool known;
    } cases[] = {
        {"SavedShownRestored", 1, {true, true, true}, 1, true},
        {"SavedShownKept", 1, {true, false, true}, 0, false},
        {"EarlierOnesKept", 2, {false, true, true}, 1, true},
        {"NoneRestoredBefore", 0, {false, true, true}, 0, false},
        {"LastKept", 2, {true, true, false}, 1, false},
        {"NoneShown", -1, {true, true, true}, 0, false},
    };
    // Three frames far apart, so no stack forms and the missing accessibility window is the only
    // reason a record is kept.
    const Rect frames[] = {frameA, frameB, {100, 700, 400, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = launched({mail});
        std::vector<SavedWindow> windows;
        for (std::uint32_t i = 0; i < 3; ++i) {
            scene.window(mail, 11 + i, frames[i]);
            // Removes the accessibility window that the line above has just added as the last
            // entry; it has to run before the next window is added. The window stays in the list,
            // so the record is kept and not dropped.
            if (!c.restorable[i]) scene.ax.pop_back();
            windows.push_back(record(mail, 11 + i));
        }
        const RestorePlan plan = RegistrationMatcher::plan({1, {slot(shown, 0, c.savedCurrent, windows)}}, scene.env());
        ASSERT_EQ(plan.restore.size(), 1u);
        EXPECT_EQ(plan.restore[0].current, c.current);
        EXPECT_EQ(plan.restore[0].currentKnown, c.known);
        if (plan.laterCount > 0) {
            ASSERT_EQ(plan.later.size(), 1u);
            // The kept part of a slot that was split has no shown window of its own, so its
            // position is 0 whatever was saved.
            EXPECT_EQ(plan.later[0].current, 0);
        }
    }
}

TEST(PlanTest, WhatEachVerdictDoesToTheSlot) {
    // Mail runs with CG#11 (standard), CG#12 (a dialog) and CG#14 (no accessibility
    // window); Notes quit, and its CG#21 now belongs to Mail; Files (pid 700) exists
    // without an application face.
    Scene scene =
        launched({mail}).window(mail, 11).window(mail, 12, frameB, Kind::dialog).window(mail, 21, {0, 700, 400, 300});
    // CG#14 is listed but loses its accessibility window, which leads to "0 matches". The entry
    // removed is the one this same statement added.
    scene.window(mail, 14, {500, 700, 400, 300}).ax.pop_back();
    // The process exists but has no application facts. Without this entry pid 700 would count as
    // gone, and its record would be dropped.
    scene.unlisted.insert(700);
    const SavedWindow files{"org.example.Files", 700, launch, 31};
    // Index 2 becomes slot 3 in the log, and position 3 makes CG#21 of Notes the shown window,
    // which will be lost.
    const SavedRegistrations saved{
        1,
        {slot(shown, 2, 3,
              {record(mail, 11), record(mail, 12), record(mail, 13), record(notes, 21), files, record(mail, 14)})}};
    const RestorePlan plan = RegistrationMatcher::plan(saved, scene.env());
    const std::vector<std::string> lines{
        "RESTORE: slot 3 [1] pid=500 CG#11 restored",
        "RESTORE: slot 3 [2] pid=500 CG#12 dropped — not a standard window",
        "RESTORE: slot 3 [3] pid=500 CG#13 dropped — window gone",
        "RESTORE: slot 3 [4] pid=600 CG#21 dropped — app not running",
        "RESTORE: slot 3 [5] pid=700 CG#31 kept for later — process exists but AppKit does not list it",
        "RESTORE: slot 3 [6] pid=500 CG#14 kept for later — AX window not unique (0 matches)",
        "RESTORE: 1 restored, 2 kept for later, 3 dropped",
    };
    // Each record gets one line in the saved order, numbered by its place in the saved slot. The
    // summary counts 1 + 2 + 3, the six records saved.
    EXPECT_EQ(plan.lines, lines);
    // The shown window is lost, so the last restored one at or before position 3 takes its place:
    // CG#11, now at 0. The final false says that this was not the saved choice.
    const std::vector<RestorePlan::Slot> restore{{shown, 2, 0, {{record(mail, 11), element(mail, 11)}}, false}};
    EXPECT_EQ(plan.restore, restore);
    EXPECT_EQ(plan.later, (std::vector<SavedSlot>{slot(shown, 2, 0, {files, record(mail, 14)})}));
    // The dialog is neither kept nor offered.
    EXPECT_EQ(plan.gone, (std::vector<SavedSlot>{slot(shown, 2, 0, {record(mail, 13), record(notes, 21)})}));
    // The saved order without the dialog. Lost windows have the second flag, and CG#21 keeps the
    // shown flag although it is gone, so an offer can still lead with the right window.
    const std::vector<SkeletonDraft> skeleton{{shown,
                                               2,
                                               {{record(mail, 11), false, false},
                                                {record(mail, 13), true, false},
                                                {record(notes, 21), true, true},
                                                {files, false, false},
                                                {record(mail, 14), false, false}}}};
    EXPECT_EQ(plan.skeleton, skeleton);
}

TEST(PlanTest, AProcessWithoutWindowsKeepsTheSavedWindowOnlyWhenItIsTheSavedProcess) {
    // Files (pid 700) runs without an application face; after a reboot its pid may name any
    // process. Its record was saved with the start `launch` (a kernel start, or a launch
    // date, which the desktop takes from that start), and boot ticks where given.
    const BootStart boot{"boot-1", 4'200};
    const std::string kept = "kept for later — process exists but AppKit does not list it";
    const std::string reused = "dropped — pid reused (launch time differs)";
    // Boot starts outrank times when both sides have one: a clock moved by 7.5 seconds does no
    // harm, and an equal time does not save a record from another boot. Otherwise times are
    // compared, but only if the time can be read and the kind of time saved is known. Whatever
    // cannot be compared keeps the record.
    const struct {
        const char* name;
        std::optional<BootStart> saved;
        std::optional<std::string> source;
        std::optional<double> start;  // the kernel's start of the process with pid 700 now
        std::optional<BootStart> live;
        std::string outcome;
    } cases[] = {
        {"SameStart", std::nullopt, "sysctl", launch, std::nullopt, kept},
        {"AnotherProcess", std::nullopt, "sysctl", launch + 86'400, std::nullopt, reused},
        {"StartUnreadable", std::nullopt, "sysctl", std::nullopt, std::nullopt, kept},
        {"LaunchDateOfAnotherProcess", std::nullopt, std::nullopt, launch + 86'400, std::nullopt, reused},
        {"UnknownKindOfTime", std::nullopt, "proc", launch + 86'400, std::nullopt, kept},
        {"SameBootTicksAfterAClockStep", boot, std::nullopt, launch + 7.5, boot, kept},
        {"OtherBootTicks", boot, "sysctl", launch, BootStart{"boot-2", 4'200}, reused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = launched();
        scene.unlisted.insert(700);
        // An empty optional is stored as it is, which makes the start unreadable for this pid
        // while the process still exists.
        scene.starts[700] = c.start;
        // Set only where the row has one, so the other rows fall back on comparing times.
        if (c.live) scene.bootStarts[700] = *c.live;
        SavedWindow files{"/usr/bin/files", 700, launch, 31, c.source};
        files.bootStart = c.saved;
        const RestorePlan plan = RegistrationMatcher::plan({1, {slot(shown, 0, 0, {files})}}, scene.env());
        ASSERT_FALSE(plan.lines.empty());
        EXPECT_EQ(plan.lines[0], "RESTORE: slot 1 [1] pid=700 CG#31 " + c.outcome);
        // The outcome text decides which list must hold the record, so the table needs no extra
        // column.
        const bool lost = c.outcome == reused;
        EXPECT_EQ(plan.later, lost ? std::vector<SavedSlot>{} : std::vector<SavedSlot>{slot(shown, 0, 0, {files})});
        EXPECT_EQ(plan.gone, lost ? std::vector<SavedSlot>{slot(shown, 0, 0, {files})} : std::vector<SavedSlot>{});
        // A lost window is what a restore candidate is made of.
        EXPECT_EQ(plan.skeleton.size(), lost ? 1u : 0u);
    }
}

TEST(PlanTest, WindowNumberReusedByAnotherProcessIsNeverRestored) {
    // Mail quit and Notes, under the same pid, got a window with the saved number.
    for (const bool numbersNamed : {false, true}) {
        SCOPED_TRACE(numbersNamed ? "numbers named" : "frames only");
        Scene scene = launched({notes}).window(notes, 11);
        scene.everyNumberNamed = numbersNamed;
        SavedWindow reused = record(notes, 11);
        // The pid and the window number both match the running Notes; the bundle is the one fact
        // left that tells the saved window from the live one.
        reused.bundleID = bundleOf(mail);
        const RestorePlan plan = RegistrationMatcher::plan({1, {slot(shown, 0, 0, {reused})}}, scene.env());
        EXPECT_EQ(plan.lines.at(0), "RESTORE: slot 1 [1] pid=600 CG#11 dropped — pid reused (bundle ID differs)");
        EXPECT_TRUE(plan.restore.empty());

        // The opposite situation: Mail runs under its own pid, but the number now belongs to a
        // window of Notes. app() is called on the same scene, so Notes and its window are still
        // there, and the process check passes before the owner of the window is compared.
        const RestorePlan other =
            RegistrationMatcher::plan({1, {slot(shown, 0, 0, {record(mail, 11)})}}, scene.app(mail, appOf(mail)).env());
        EXPECT_EQ(other.lines.at(0), "RESTORE: slot 1 [1] pid=500 CG#11 dropped — CG window owned by another process");
        EXPECT_TRUE(other.restore.empty());
    }
}

TEST(PlanTest, AKeptStackWindowIsMarkedAndKeptWithoutAnotherCheck) {
    // Frames alone: the two windows of the stack cannot be told apart. CG#13 is kept for
    // another reason and stays unmarked.
    Scene scene = stack();
    // CG#13 stands apart from the stack and loses its accessibility window, so the reason it is
    // kept has nothing to do with the stack.
    scene.window(mail, 13, frameB).ax.pop_back();
    const SavedRegistrations first{1, {slot(shown, 0, 0, {record(mail, 11), record(mail, 12), record(mail, 13)})}};
    const RestorePlan launch1 = RegistrationMatcher::plan(first, scene.env());
    EXPECT_EQ(launch1.lines.at(0), "RESTORE: slot 1 [1] pid=500 CG#11 kept for later — " + ambiguous);
    EXPECT_EQ(launch1.lines.at(1), "RESTORE: slot 1 [2] pid=500 CG#12 kept for later — " + ambiguous);
    // The first launch marks just the two windows of the stack. The mark is part of the saved
    // record, so it reaches the next launch through `later` and no other state is needed.
    const SavedSlot later =
        slot(shown, 0, 0,
             {marked(record(mail, 11), {}, stackMark), marked(record(mail, 12), {}, stackMark), record(mail, 13)});
    EXPECT_EQ(launch1.later, std::vector<SavedSlot>{later});

    // The next launch: a check that would prove CG#11 is not asked; CG#12 has closed.
    scene.closed(12).stackFrontCheck = unasked;
    const RestorePlan launch2 = RegistrationMatcher::plan({1, launch1.later}, scene.env());
    const std::vector<std::string> lines{
        "RESTORE: slot 1 [1] pid=500 CG#11 kept for later — kept from a same-frame stack — not restored automatically",
        "RESTORE: slot 1 [2] pid=500 CG#12 dropped — window gone",
        "RESTORE: slot 1 [3] pid=500 CG#13 kept for later — AX window not unique (0 matches)",
        "RESTORE: 0 restored, 2 kept for later, 1 dropped",
    };
    EXPECT_EQ(launch2.lines, lines);
    ASSERT_EQ(launch2.skeleton.size(), 1u);
    // A lost window takes its mark along into the skeleton. It is not the shown one, since the
    // kept slot's position was 0, which is CG#11.
    EXPECT_EQ(launch2.skeleton[0].items[1],
              (SkeletonDraft::Item{marked(record(mail, 12), {}, stackMark), true, false}));
}

TEST(PlanTest, AFullScreenWindowIsRestoredWhereNumbersTellTheStackApart) {
    // Closes the ordinary CG#12 and adds it again as full screen at the same frame, so both
    // windows still share it.
    Scene scene = stack().closed(12).window(mail, 12, frameA, Kind::fullScreen);
    // Without this the pair would be ambiguous and both would be kept.
    scene.everyNumberNamed = true;
    const RestorePlan plan =
        RegistrationMatcher::plan({1, {slot(shown, 0, 1, {record(mail, 11), record(mail, 12)})}}, scene.env());
    EXPECT_EQ(plan.lines.at(0), "RESTORE: slot 1 [1] pid=500 CG#11 restored");
    EXPECT_EQ(plan.lines.at(1), "RESTORE: slot 1 [2] pid=500 CG#12 restored");
    EXPECT_EQ(plan.later, std::vector<SavedSlot>{});
}

// ---- Windows away at a launch, on the simulated desktop ----

class AwayAtLaunchTest : public ::testing::TestWithParam<bool> {
protected:
    // The process must carry the same bundle and launch date as record(), or each saved window
    // would be dropped for a reused pid before its state is looked at. The display has to be both
    // connected and enabled, as windows are restored on active displays only.
    void SetUp() override {
        ASSERT_TRUE(desktop.addProcess(
            {.pid = mail, .name = "Mail", .bundleIdentifier = bundleOf(mail), .launchDate = launch}));
        MonitorInfo monitor;
        monitor.id = shown;
        monitor.name = shown;
        // Large enough for both frames: frameB ends at 1400 and frameA at 900 across, and neither
        // reaches below 650.
        monitor.visibleFrame = Rect{0, 0, 1440, 900};
        monitor.size = monitor.visibleFrame->size();
        monitor.isMain = true;
        DisplayRegistry::Choices choices;
        choices.enabled = {shown};
        registry.configure({monitor}, choices);
        // True as the parameter means that numbers are named. The test thus runs once by number
        // and once by frame alone.
        desktop.setWindowNumbersHidden(!GetParam());
    }

    // Reads the environment from the desktop at each call, so a plan reflects the windows as they
    // are then. The desktop, registry and redactor are members and outlive the environment made
    // here.
    RestorePlan plan(const SavedRegistrations& saved) {
        return RegistrationMatcher::plan(saved, RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(),
                                                                         desktop.processes(), registry, redactor));
    }

    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
};

// A minimised window and a full screen one are back in their slot at once, as they stay
// registered while they are away.
TEST_P(AwayAtLaunchTest, MinimisedAndFullScreenRestoredAtOnce) {
    // The desktop chooses the number, so records and expected lines are built from the value
    // returned. The two frames differ, which lets the run with hidden numbers find both windows by
    // frame.
    const std::uint32_t minimised = desktop.addWindow(mail, {.frame = frameA, .minimized = true});
    const std::uint32_t fullScreen = desktop.addWindow(mail, {.frame = frameB, .fullScreen = true});
    const SavedRegistrations saved{1, {slot(shown, 0, 0, {record(mail, minimised), record(mail, fullScreen)})}};

    const RestorePlan first = plan(saved);
    EXPECT_EQ(first.lines.at(0), "RESTORE: slot 1 [1] pid=500 CG#" + std::to_string(minimised) + " restored");
    EXPECT_EQ(first.lines.at(1), "RESTORE: slot 1 [2] pid=500 CG#" + std::to_string(fullScreen) + " restored");
    ASSERT_EQ(first.restore.size(), 1u);
    ASSERT_EQ(first.restore[0].windows.size(), 2u);
    // Compared with the desktop's own elements, so a swap of the two windows would fail even
    // though both log lines say restored.
    EXPECT_EQ(first.restore[0].windows[0].element, desktop.windowElement(minimised));
    EXPECT_EQ(first.restore[0].windows[1].element, desktop.windowElement(fullScreen));
    // Being away is no reason to wait: neither window is left for a later launch.
    EXPECT_EQ(first.later, std::vector<SavedSlot>{});
}

// Bool() supplies false and true, which are numbers hidden and numbers named in that order.
INSTANTIATE_TEST_SUITE_P(NumbersNamedOrHidden, AwayAtLaunchTest, ::testing::Bool());

}  // namespace
}  // namespace pivora

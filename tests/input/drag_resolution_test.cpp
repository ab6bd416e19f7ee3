// The drag resolution on the simulated desktop: a dropped window found by its number, or,
// where numbers are unknown, by its frame and the application's own answers; the tries
// while an application settles; unregistration and the open list's rows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/slot_engine_fixture.h"
#include "input/drag_resolution.h"

namespace pivora {
namespace {

// Process id shared by the simulated application, its accessibility elements and the drags. The
// covering window uses another id, 300, so it never counts as one of Mail's windows.
constexpr std::int32_t mail = 100;
// Both rectangles are 800x600 and differ only in origin. Overriding just the position that
// accessibility reports, to (100,100), is therefore enough to make a window lying at `dropped`
// read as still being at `preDrag`.
const Rect preDrag{100, 100, 800, 600};
const Rect dropped{400, 120, 800, 600};

// Each test arranges windows on the simulated desktop, runs the resolution as a worker job and
// then checks three things: the completion's answer, the registered entries or window frame, and
// the exact log lines. The log matters because it shows which route identified the window and
// after how many tries.
class DragResolutionTest : public SlotEngineFixture {
protected:
    DragResolutionTest() {
        addApp(mail, "Mail");
        resolution = DragResolution::create({worker, desktop, manager, registry, log, redactor});
        // The resolution only names the registration to end; this callback records the id and
        // removes nothing itself.
        resolution->unregister = [this](const Uuid& id) { unregistered.push_back(id); };
    }

    // A window of Mail dragged from the pre-drag frame to where it now lies.
    DragStart drag(std::uint32_t number) { return {{500, 110}, mail, "Mail", number, preDrag}; }

    // The drag registration from its first try; the completion's answer once it came.
    std::optional<bool> assign(const DragStart& start, const SlotKey& slotKey = SlotKey{"main", SlotID{0}}) {
        // Shared with the completion because the answer may come from a later retry; a callback
        // firing after this function has returned still writes to live memory.
        auto answer = std::make_shared<std::optional<bool>>();
        onWorker([&] {
            resolution->resolveAndAssign(start, slotKey, "drag+commandShift", frames, 0, std::nullopt,
                                         [answer](bool registered) { *answer = registered; });
        });
        // The first try runs in the job above; each step of 100 ms lets one retry run. Three steps
        // reach 300 ms, enough for all four tries, and the loop stops at the first answer. If none
        // came, the empty optional equals neither true nor false, so the caller's expectation
        // fails.
        for (int i = 0; i < 3 && !*answer; ++i) advance(seconds(0.1));
        return *answer;
    }

    // Another application's window over all of `frame`, so that no hit test reaches it.
    void cover(const Rect& frame) {
        desktop.addProcess({.pid = 300, .name = "Files"});
        desktop.addWindow(300, {.frame = frame});
    }

    // Taking the lines empties the log, including those that don't match the prefix. Call it once
    // per step: a second call sees only what was written since.
    std::vector<std::string> linesWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : takeLines()) {
            if (line.starts_with(prefix)) found.push_back(line);
        }
        return found;
    }

    const Rect leftFrame{0, 0, 960, 1080};
    // The two halves of a 1920x1080 area. A slot key absent from this map has no rectangle to
    // place a window in.
    const SlotFrames frames{{{left, leftFrame}, {right, {960, 0, 960, 1080}}}};
    std::shared_ptr<DragResolution> resolution;
    std::vector<Uuid> unregistered;
};

TEST_F(DragResolutionTest, TheDroppedWindowIsFoundByItsNumberAndPlaced) {
    desktop.addWindow(mail, {.frame = dropped});  // a twin at the same frame, told apart by number
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    EXPECT_EQ(assign(drag(window)), true);
    ASSERT_EQ(entries(left).size(), 1u);
    // The twin has the same frame and application, so only comparing the element proves that the
    // number decided.
    EXPECT_EQ(entries(left)[0]->element, desktop.windowElement(window));
    EXPECT_EQ(desktop.window(window)->frame, leftFrame);
    EXPECT_EQ(linesWith("DRAG REGISTER:"),
              (std::vector<std::string>{"DRAG REGISTER: AX resolved Mail CG#" + std::to_string(window) +
                                        " in 0ms → Left via drag+commandShift"}));
}

TEST_F(DragResolutionTest, AWindowClosedBeforeTheFirstTry) {
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    desktop.close(window);
    EXPECT_EQ(assign(drag(window)), false);
    // The wider prefix "DRAG" also rules out any DRAG RESOLVE line: a vanished window ends the
    // drag at once, with no search and no retry.
    EXPECT_EQ(linesWith("DRAG"),
              (std::vector<std::string>{"DRAG REGISTER: cancelled — Mail CG#" + std::to_string(window) +
                                        " no longer exists (axResolveMs=0)"}));
}

TEST_F(DragResolutionTest, ASlotOfADisplayThatIsOffIsRefused) {
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    // This key is not in `frames`, so the registration must be refused before the window is
    // touched.
    EXPECT_EQ(assign(drag(window), SlotKey{"display-off", SlotID{0}}), false);
    EXPECT_TRUE(entries(SlotKey{"display-off", SlotID{0}}).empty());
    EXPECT_EQ(desktop.window(window)->frame, dropped) << "not moved to an empty rectangle";
    EXPECT_TRUE(linesWith("DRAG REGISTER: cancelled — not visible").size() == 1);
}

TEST_F(DragResolutionTest, WithoutNumbersTwoWindowsAtTheFinalFrameAreNeverGuessedBetween) {
    // With numbers hidden, the frame is all that can tell Mail's windows apart. Both lie at
    // (400,120 800x600), hence matches=2, and the refusal comes at 0 ms, without waiting for
    // retries.
    desktop.setWindowNumbersHidden(true);
    desktop.addWindow(mail, {.frame = dropped});
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    EXPECT_EQ(assign(drag(window)), false);
    EXPECT_EQ(linesWith("DRAG REGISTER:"),
              (std::vector<std::string>{"DRAG REGISTER: cancelled — Mail AX window not unique for frame "
                                        "(400,120 800x600) (matches=2, axResolveMs=0) → Left via drag+commandShift"}));
}

TEST_F(DragResolutionTest, AnAccessibilityFrameStillAtThePreDragPlaceIsTheFocusedWindow) {
    desktop.setWindowNumbersHidden(true);
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    desktop.activate(window);
    // The window really lies at `dropped`, but its accessibility position lags behind. The list
    // search finds no match for the final frame, so the focused and main windows and the hit test
    // are asked instead.
    desktop.overrideRead(desktop.windowElement(window), Attribute::position, Point{100, 100});
    EXPECT_EQ(assign(drag(window)), true);
    const std::vector<std::string> lines = linesWith("DRAG");
    // One line for the list, three for the fallbacks and one for the result: the main window and
    // hit test are logged even though the focused window was already accepted and is the one
    // named.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "DRAG RESOLVE: Mail try 1 AXWindows err=0 raw=1 [AXWindow/AXStandardWindow (100,100 800x600) "
              "→ frame ≠ final] target CG final=(400,120 800x600) pre-drag=(100,100 800x600) (+0ms)");
    EXPECT_EQ(lines[1], "DRAG RESOLVE: fallback focused: (100,100 800x600) → accept (pre-drag frame)");
    EXPECT_EQ(lines[2], "DRAG RESOLVE: fallback main: (100,100 800x600) → accept (pre-drag frame)");
    EXPECT_TRUE(lines[3].starts_with("DRAG RESOLVE: fallback hitTest(")) << lines[3];
    EXPECT_EQ(lines[4], "DRAG REGISTER: AX resolved Mail CG#" + std::to_string(window) +
                            " in 0ms (direct: focused) → Left via drag+commandShift");
}

TEST_F(DragResolutionTest, ThePreDragFrameNamesNoWindowWhileAnotherSharesIt) {
    desktop.setWindowNumbersHidden(true);
    // With this window also at (100,100), a stale frame could belong to either. The count in the
    // reject message, 1, leaves out the candidate itself.
    desktop.addWindow(mail, {.frame = preDrag});  // the rest of the slot's stack
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    desktop.activate(window);
    desktop.overrideRead(desktop.windowElement(window), Attribute::position, Point{100, 100});
    EXPECT_EQ(assign(drag(window)), false);
    const std::vector<std::string> lines = linesWith("DRAG RESOLVE: fallback focused");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "DRAG RESOLVE: fallback focused: (100,100 800x600) → reject (pre-drag frame shared by 1 "
              "other window(s))");
}

TEST_F(DragResolutionTest, AnApplicationThatSettlesLateIsFoundOnARetry) {
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    cover(dropped);
    // The window list fails on the first try, which the log shows as err=-25204 with raw=0; the
    // cover keeps the hit test from finding the window instead.
    desktop.failRead(Element::application(mail), Attribute::windows, AXError::cannotComplete);
    // `assign` would run all the tries in one go; here the failure has to be lifted between the
    // first try and the retry.
    auto answer = std::make_shared<std::optional<bool>>();
    onWorker([&] {
        resolution->resolveAndAssign(drag(window), left, "drag+commandShift", frames, 0, std::nullopt,
                                     [answer](bool registered) { *answer = registered; });
    });
    EXPECT_EQ(*answer, std::nullopt) << "a retry is pending";
    // Must come before the clock moves, since the retry reads the list during that step and
    // succeeds at 100 ms.
    desktop.clearRead(Element::application(mail), Attribute::windows);
    advance(seconds(0.1));
    EXPECT_EQ(*answer, true);
    const std::vector<std::string> lines = linesWith("DRAG");
    EXPECT_TRUE(lines.front().starts_with("DRAG RESOLVE: Mail try 1 AXWindows err=-25204 raw=0 [] ")) << lines.front();
    EXPECT_EQ(lines.back(), "DRAG REGISTER: AX resolved Mail CG#" + std::to_string(window) +
                                " in 100ms (retry 1) → Left via drag+commandShift");
}

TEST_F(DragResolutionTest, FourTriesWithoutAnyWindowGiveUp) {
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    desktop.failRead(Element::application(mail), Attribute::windows, AXError::cannotComplete);
    // Together with the failed list and the cover below, this closes every route to the window, so
    // each try comes up empty. Tries at 0, 100, 200 and 300 ms give the four lines and
    // axResolveMs=300.
    for (const Attribute attribute : {Attribute::focusedWindow, Attribute::mainWindow}) {
        desktop.failRead(Element::application(mail), attribute, AXError::cannotComplete);
    }
    cover(dropped);
    EXPECT_EQ(assign(drag(window)), false);
    const std::vector<std::string> lines = takeLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("DRAG RESOLVE: Mail try"); }),
              4);
    EXPECT_EQ(lines.back(),
              "DRAG REGISTER: cancelled — Mail no AX window found (list 0, direct 0, axResolveMs=300) "
              "→ Left via drag+commandShift");
}

// The choice is a static function of its arguments, so it needs no desktop or worker.
TEST(UnregisterTargetTest, Rules) {
    const Element a = Element::forWindow(mail, 1), b = Element::forWindow(mail, 2);
    const Uuid first = Uuid::generate(), second = Uuid::generate();
    using Entries = std::vector<SlotModel::UnregisterCandidate>;
    // Every row asks about Mail's window number 7. A registration proven for 7 matches by number;
    // an unproven one can match only by its element. One proven for 9 is refused even when its
    // element matches, and one of process 999 is ignored though both element and number agree.
    // When number and element point to different registrations, none is chosen.
    const struct {
        const char* name;
        Entries entries;
        // Mail's accessibility windows at the dropped frame. Only a single one can identify a
        // registration; with two, this evidence is dropped.
        std::vector<Element> atFrame;
        // With an id, the text says how the window was identified; without one, it gives the
        // reason for refusing.
        DragResolution::UnregisterTarget expected;
    } cases[] = {
        {"ProvenAndAX", {{first, mail, a, 7}}, {a}, {first, "its proven CG window and AX window"}},
        {"ProvenOnly", {{first, mail, a, 7}}, {}, {first, "its proven CG window"}},
        {"UnprovenAX", {{first, mail, a, std::nullopt}}, {a}, {first, "its AX window"}},
        {"Disagree",
         {{first, mail, a, 7}, {second, mail, b, std::nullopt}},
         {b},
         {std::nullopt, "CG window and AX window identify different registrations"}},
        {"TwoProven",
         {{first, mail, a, 7}, {second, mail, b, 7}},
         {},
         {std::nullopt, "more than one registration matches"}},
        {"ProvenForAnother",
         {{first, mail, a, 9}},
         {a},
         {std::nullopt, "the AX window's registration is proven for CG#9"}},
        {"TwoAtFrame",
         {{first, mail, a, 9}},
         {a, b},
         {std::nullopt, "not identifiable (AX window not unique at its frame)"}},
        {"NotRegistered", {{first, mail, a, 9}}, {b}, {std::nullopt, "not a registered window"}},
        {"OtherProcess", {{first, 999, a, 7}}, {a}, {std::nullopt, "not a registered window"}},
    };
    for (const auto& c : cases) {
        // Names the failing row, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DragResolution::unregisterTarget(mail, 7, c.atFrame, c.entries), c.expected);
    }
}

TEST_F(DragResolutionTest, ADraggedRegisteredWindowIsHandedToTheShell) {
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    const auto entry = registerWindow(left, window, "Mail");
    onWorker([&] { resolution->resolveAndUnregister(drag(window)); });
    EXPECT_EQ(unregistered, (std::vector<Uuid>{entry->id}));
    EXPECT_EQ(linesWith("DRAG UNREGISTER:"),
              (std::vector<std::string>{"DRAG UNREGISTER: Mail CG#" + std::to_string(window) +
                                        " identified by its AX window → unregistered by the user"}));
    desktop.close(window);
    // The same drag again, now that its window is gone: the callback must not run a second time,
    // so the recorded ids stay at one.
    onWorker([&] { resolution->resolveAndUnregister(drag(window)); });
    EXPECT_EQ(unregistered.size(), 1u);
    EXPECT_EQ(linesWith("DRAG UNREGISTER:"),
              (std::vector<std::string>{"DRAG UNREGISTER: nothing unregistered — Mail CG#" + std::to_string(window) +
                                        " no longer exists"}));
}

TEST_F(DragResolutionTest, AnOpenListRowRegistersItsOwnWindowOrStays) {
    configureStudio();
    const SlotKey studioLeft{"display-a", SlotID{0}};
    const std::uint32_t window = desktop.addWindow(mail, {.frame = dropped});
    // The row is a snapshot: it keeps the element and the frame the window had when listed.
    const OpenWindow row{
        window, mail, "Mail", "", std::nullopt, desktop.windowElement(window), dropped, "unique frame match"};
    resolution->assignOpenWindow(row, studioLeft);
    // The call above is made outside the worker; this empty job waits for the work it queued
    // before the log is read.
    onWorker([] {});
    EXPECT_EQ(linesWith("OPEN LIST REGISTER:"),
              (std::vector<std::string>{
                  "OPEN LIST REGISTER: Mail CG#" + std::to_string(window) + "(400,120 800x600) → Left",
                  "OPEN LIST REGISTER: row's AX window validated (CG#" + std::to_string(window) + ") → Left"}));
    ASSERT_EQ(entries(studioLeft).size(), 1u);
    // The window has left (400,120), so the row's frame is now out of date.
    EXPECT_EQ(desktop.window(window)->frame, (Rect{0, 0, 960, 1080}));

    // A second row of it, listed before the registration moved the window.
    resolution->assignOpenWindow(row, studioLeft);
    onWorker([] {});
    const std::vector<std::string> lines = linesWith("OPEN LIST REGISTER:");
    ASSERT_EQ(lines.size(), 2u);
    // The first line only announces the attempt; the second carries the outcome. The stale row is
    // refused because its window is already registered, not because its frame no longer fits.
    EXPECT_EQ(lines[1], "OPEN LIST REGISTER: not registered — Mail CG#" + std::to_string(window) +
                            ": already registered; stays in the list");
}

}  // namespace
}  // namespace pivora

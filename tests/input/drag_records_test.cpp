// The drag registrar's judgements that need no desktop: the move test at its boundaries,
// the press's hit test over the window list, and the one-window frame probe.
#include <gtest/gtest.h>

#include "desktop/sim/sim_desktop.h"
#include "input/frame_probe.h"
#include "input/move_test.h"
#include "input/preflight.h"

namespace pivora {
namespace {

// The pointer grabs the window 400 points right of and 20 below its origin. The tables below
// measure frame and pointer against these values.
const DragStart start{{500, 70}, 42, "Files", 4711, {100, 50, 800, 600}};

TEST(MoveTestTest, Boundaries) {
    // Each pair of rows sits on both sides of a limit. Four points are no move and 4.5 are; two
    // points of size change are tolerated and 2.5 are not. In LagsByFortyFollows the frame goes
    // 100 right and the pointer 140, a gap of 40 that still follows; at 640.5 the gap is 40.5 and
    // does not.
    const struct {
        const char* name;
        Rect frame;
        Point pointer;
        bool moved, sizeChanged, follows;
    } cases[] = {
        // clang-format off
        {"Still",               {100, 50, 800, 600},   {500, 70},   false, false, true},
        {"FourPointsIsNoMove",  {104, 54, 800, 600},   {504, 74},   false, false, true},
        {"FourAndAHalfIsAMove", {104.5, 50, 800, 600}, {504.5, 70}, true,  false, true},
        {"UpAndLeft",           {90, 40, 800, 600},    {490, 60},   true,  false, true},
        {"TwoPointsWiderIsNoResize", {100, 50, 802, 598}, {500, 70}, false, false, true},
        {"MoreIsAResize",       {100, 50, 802.5, 600}, {500, 70},   false, true,  true},
        {"TallerToo",           {100, 50, 800, 597},   {500, 70},   false, true,  true},
        {"LagsByFortyFollows",  {200, 50, 800, 600},   {640, 110},  true,  false, true},
        {"LagsByMoreDoesNot",   {200, 50, 800, 600},   {640.5, 70}, true,  false, false},
        {"LagsVertically",      {200, 50, 800, 600},   {600, 111},  true,  false, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveResult result = evaluate(start, c.frame, c.pointer);
        EXPECT_EQ(result.moved, c.moved);
        EXPECT_EQ(result.sizeChanged, c.sizeChanged);
        EXPECT_EQ(result.followsPointer, c.follows);
        // For a start that spans neither axis, these rows need all three conditions at once.
        EXPECT_EQ(result.isWindowMove(), c.moved && !c.sizeChanged && c.follows);
    }
    // Restored from the maximised state as the drag began: smaller, every edge moved, and
    // holding the pointer, wherever the manager put it under the pointer.
    const struct {
        const char* name;
        Rect frame;
        Point pointer;
        bool windowMove;
    } restored[] = {
        {"RestoredUnderThePointer", {300, 200, 400, 300}, {450, 220}, true},
        {"RestoredElsewhere", {300, 200, 400, 300}, {250, 220}, false},
        {"ACornerResizeKeepsTwoEdges", {300, 200, 600, 450}, {300, 200}, false},
    };
    // The first two rows move all four edges: left 100 to 300, top 50 to 200, right 900 to 700,
    // bottom 650 to 500. Only the pointer differs, x = 450 inside the frame and x = 250 left of
    // it. The corner resize keeps right at 900 and bottom at 650, so it stays a resize.
    for (const auto& c : restored) {
        SCOPED_TRACE(c.name);
        const MoveResult result = evaluate(start, c.frame, c.pointer);
        // The size counts as changed in each row, so a restored window is accepted in spite of
        // that flag.
        EXPECT_TRUE(result.sizeChanged);
        EXPECT_EQ(result.isWindowMove(), c.windowMove);
    }
    // A window spanning its display on an axis need not follow the pointer along it: KWin
    // slides a maximised window sideways only, whichever way the pointer goes.
    DragStart maximised{{1400, 600}, 42, "Files", 4711, {0, 24, 1920, 1056}};
    maximised.spansWidth = maximised.spansHeight = true;
    // Copied while both flags are set; clearing the width flag below leaves a window that spans
    // its display in height alone.
    DragStart tall = maximised;
    tall.frame = {500, 24, 800, 1056};
    tall.spansWidth = false;
    const struct {
        const char* name;
        // A reference, so the starts must be declared before the table and outlive it.
        const DragStart& from;
        Rect frame;
        Point pointer;
        bool windowMove;
    } spanning[] = {
        // clang-format off
        {"SlidSidewaysOnly",          maximised, {-800, 19, 1920, 1056}, {600, 650},  true},
        {"NotMovedAtAll",             maximised, {0, 24, 1920, 1056},    {600, 650},  false},
        {"TallSlidSidewaysOnly",      tall,      {-300, 19, 800, 1056},  {600, 650},  true},
        {"TallLaggingSideways",       tall,      {400, 24, 800, 1056},   {600, 650},  false},
        // clang-format on
    };
    // SlidSidewaysOnly goes 800 left with the pointer but 5 up while the pointer goes 50 down.
    // That gap of 55 would fail without the spanning flag. TallLaggingSideways goes 100 left
    // against the pointer's 800, on the axis it does not span, and is refused.
    for (const auto& c : spanning) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluate(c.from, c.frame, c.pointer).isWindowMove(), c.windowMove);
    }
    // The deltas are new minus start: the frame 130 - 100 and 40 - 50, the pointer 520 - 500 and
    // 65 - 70.
    const MoveResult result = evaluate(start, {130, 40, 800, 600}, {520, 65});
    EXPECT_EQ((std::array{result.dx, result.dy, result.pointerDX, result.pointerDY}),
              (std::array{30.0, -10.0, 20.0, -5.0}));
}

// A window list entry: a normal window of `pid` unless told otherwise.
WindowInfo entry(std::int64_t number, std::int32_t pid, Rect bounds, std::int64_t layer = WindowLayer::normal,
                 std::optional<double> alpha = std::nullopt) {
    return {number, pid, layer, bounds, alpha};
}

TEST(PreflightTest, Rows) {
    constexpr std::int32_t own = 10, files = 42;
    const Rect screen{0, 0, 1920, 1080};
    const Rect window{100, 50, 800, 600};
    const Point pointer{500, 70};
    // What an accepted press yields. Rows that expect it show that the entries in front were
    // skipped.
    const Preflight::Window files4711{files, "Files", 4711, window};
    const struct {
        const char* name;
        std::vector<WindowInfo> inFront;  // before Files' window 4711
        Preflight expected;
        // The number of the refusing entry. It is empty for an accepted press and also for
        // NoNumber, whose entry has none to give.
        std::optional<std::int64_t> rejectedBy;
    } cases[] = {
        {"BareWindow", {}, {files4711, ""}, std::nullopt},
        {"ElsewhereIsSkipped", {entry(1, own, {1000, 0, 100, 100})}, {files4711, ""}, std::nullopt},
        {"OurPanelSeenThrough", {entry(2, own, screen, WindowLayer::above)}, {files4711, ""}, std::nullopt},
        {"TransparentSeenThrough", {entry(3, 77, screen, WindowLayer::normal, 0.0)}, {files4711, ""}, std::nullopt},
        {"OurSettingsWindow", {entry(4, own, window)}, {std::nullopt, "Pivora's own window"}, 4},
        {"Dock", {entry(5, 77, screen, WindowLayer::dock)}, {std::nullopt, "non-normal layer 20 (Panel)"}, 5},
        {"KeptAbove", {entry(6, 77, screen, WindowLayer::above)}, {std::nullopt, "non-normal layer 3 (Panel)"}, 6},
        {"NoNumber", {{std::nullopt, 77, 0, screen, std::nullopt}}, {std::nullopt, "no window number"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightScene scene;
        scene.list = c.inFront;
        // The list runs from front to back, so the Files window goes in last, behind the row's
        // entries.
        scene.list->push_back(entry(4711, files, window));
        scene.ownPid = own;
        // Window 2 alone is decorative. That lets our panel be seen through, while window 4 of the
        // same process is refused, and window 6 on the panel's layer too.
        scene.decorative = {2};
        scene.ownerName = [](std::int32_t pid) { return pid == files ? std::string("Files") : std::string("Panel"); };
        const PreflightOutcome outcome = preflightDecision(scene, pointer);
        EXPECT_EQ(outcome.result, c.expected);
        // Two optionals are folded into one here: no refusing entry, and a refusing entry without
        // a number.
        EXPECT_EQ(outcome.rejectedBy ? outcome.rejectedBy->number : std::nullopt, c.rejectedBy);
    }
}

// A list that was never set and a list with nothing at the pointer give different reasons, so the
// log can tell them apart.
TEST(PreflightTest, NothingUnderThePointer) {
    PreflightScene scene;
    scene.ownerName = [](std::int32_t) { return std::string("x"); };
    EXPECT_EQ(preflightDecision(scene, {1, 1}).result.reason, "window list unavailable");
    // The window covers 100 to 150 on both axes, well away from the pointer at (1, 1).
    scene.list = std::vector<WindowInfo>{entry(1, 42, {100, 100, 50, 50})};
    EXPECT_EQ(preflightDecision(scene, {1, 1}).result.reason, "no window under pointer");
}

TEST(PreflightTest, DescribesAWindowForTheLog) {
    const PreflightWindow dock{77, "Panel", 5, 20, 0.5, {0, 1040, 1920, 40}};
    EXPECT_EQ(dock.describe(std::string("tint2")), "layer=20 bundle=tint2 alpha=0.50 bounds=(0,1040 1920x40)");
    PreflightWindow bare = dock;
    // A missing alpha is written as none and not as a number, so it cannot be mistaken for a
    // transparent window.
    bare.alpha.reset();
    EXPECT_EQ(bare.describe(std::nullopt), "layer=20 bundle=unknown alpha=none bounds=(0,1040 1920x40)");
}

TEST(FrameProbeTest, TheWindowsFrameNowOrNothing) {
    SimDesktop desktop;
    ASSERT_TRUE(desktop.addProcess({.pid = 42, .name = "Files"}));
    const std::uint32_t window = desktop.addWindow(42, {.frame = {100, 50, 800, 600}});
    desktop.move(window, {300, 50, 800, 600});
    // The frame after the move, not the one the window was created with.
    EXPECT_EQ(currentFrame(desktop.windowList(), window), (Rect{300, 50, 800, 600}));
    desktop.setMinimized(window, true);
    // Minimising keeps the window in existence, so the probe still reports its last frame; closing
    // it below gives nothing.
    EXPECT_EQ(currentFrame(desktop.windowList(), window), (Rect{300, 50, 800, 600})) << "still there";
    desktop.close(window);
    EXPECT_EQ(currentFrame(desktop.windowList(), window), std::nullopt);
    // A number that no window ever had gives the same empty result as a closed window.
    EXPECT_EQ(currentFrame(desktop.windowList(), 999), std::nullopt);
}

}  // namespace
}  // namespace pivora

// The on-screen list of other applications' normal windows, and its log text.
#include "worker/window_server.h"

#include <gtest/gtest.h>

#include <limits>

#include "desktop/sim/sim_desktop.h"

namespace pivora {
namespace {

// A WindowServer is checked in two roles: filtering a window list down to other processes' normal
// windows, and turning one window into log text. The filter tests feed it a hand-made list through
// a fake WindowList, while the process side comes from the simulated desktop. The text tests take
// both sides from the simulation.
constexpr std::int32_t ownPid = 42;

// A window server that hands out a fixed list, so entries can lack any field.
class FixedWindowList final : public WindowList {
public:
    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override {
        // Recording the option lets a test check both what was asked for and how often.
        asked.push_back(option);
        return list;
    }

    // Starts as nullopt, so a test has to assign a list before onScreen() can return anything.
    std::optional<std::vector<WindowInfo>> list;
    std::vector<WindowListOption> asked;
};

class OnScreen : public ::testing::Test {
protected:
    // This body runs after `server` has been built, so the own-window case needs the server to see
    // a pid set later.
    OnScreen() { sim.setOwnPid(ownPid); }

    static WindowInfo normal() { return {7, 200, WindowLayer::normal, Rect{0, 25, 800, 600}, 1.0, true}; }

    SimDesktop sim;
    FixedWindowList windows;
    // Declared last because it is built from the two members above, and members are initialized in
    // declaration order.
    WindowServer server{windows, sim.processes()};
};

// Each row changes one field of a window that is otherwise kept, so that field alone decides the
// result. A missing alpha counts as visible, but a missing layer, number, owner or bounds drops
// the window.
TEST_F(OnScreen, KeepsOnlyNormalSizeableVisibleWindowsOfOthers) {
    using Edit = void (*)(WindowInfo&);
    // clang-format off
    struct Case {
        const char* name;
        // A plain function pointer, so the edits must be lambdas without captures.
        Edit edit;
        bool kept;
    } const cases[] = {
        {"normal window",        [](WindowInfo&) {}, true},
        {"exactly 60 x 60",      [](WindowInfo& w) { w.bounds = Rect{0, 0, 60, 60}; }, true},
        {"59.9 wide",            [](WindowInfo& w) { w.bounds = Rect{0, 0, 59.9, 400}; }, false},
        {"59.9 high",            [](WindowInfo& w) { w.bounds = Rect{0, 0, 400, 59.9}; }, false},
        {"NaN width",            [](WindowInfo& w) { w.bounds->width = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"alpha 0",              [](WindowInfo& w) { w.alpha = 0.0; }, false},
        {"negative alpha",       [](WindowInfo& w) { w.alpha = -1.0; }, false},
        {"no alpha",             [](WindowInfo& w) { w.alpha.reset(); }, true},
        {"half transparent",     [](WindowInfo& w) { w.alpha = 0.5; }, true},
        {"layer 3",              [](WindowInfo& w) { w.layer = WindowLayer::above; }, false},
        {"layer below",          [](WindowInfo& w) { w.layer = WindowLayer::below; }, false},
        {"no layer",             [](WindowInfo& w) { w.layer.reset(); }, false},
        {"no number",            [](WindowInfo& w) { w.number.reset(); }, false},
        {"no owner",             [](WindowInfo& w) { w.ownerPid.reset(); }, false},
        {"owner beyond 32 bits", [](WindowInfo& w) { w.ownerPid = std::int64_t{1} << 32; }, false},
        {"our own window",       [](WindowInfo& w) { w.ownerPid = ownPid; }, false},
        {"no bounds",            [](WindowInfo& w) { w.bounds.reset(); }, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowInfo info = normal();
        c.edit(info);
        windows.list = std::vector<WindowInfo>{info};
        EXPECT_EQ(server.onScreen().size(), c.kept ? 1u : 0u);
    }
}

TEST_F(OnScreen, KeepsTheServersOrderAndAsksForOnScreenWindowsOnly) {
    WindowInfo dropped = normal();
    // Placed between two kept windows, the dropped one must leave no gap. The kept numbers run 9
    // then 4, so sorting by number or by pid would fail the comparison.
    dropped.layer = WindowLayer::dock;
    windows.list = {{9, 300, 0, Rect{10, 10, 100, 100}, std::nullopt, true},
                    dropped,
                    {4, 200, 0, Rect{0, 25, 1440, 875}, 1.0, true}};
    EXPECT_EQ(server.onScreen(), (std::vector<CGWin>{{9, 300, {10, 10, 100, 100}}, {4, 200, {0, 25, 1440, 875}}}));
    EXPECT_EQ(windows.asked, std::vector<WindowListOption>{WindowListOption::onScreenOnly});
}

TEST_F(OnScreen, EmptyWhenTheServerGivesNoList) {
    // No list at all differs from an empty list, yet onScreen() returns an empty vector, so its
    // caller has no separate failure to handle.
    windows.list.reset();
    EXPECT_TRUE(server.onScreen().empty());
}

// The pid replaces the name when the name is empty (101), the process is no application (102) or
// no such process exists (999). The bounds are cut towards zero, 100.7 to 100 and -5.5 to -5.
TEST(Describe, NamesTheApplicationElseThePid) {
    SimDesktop sim;
    sim.addProcess({.pid = 100, .name = "Files"});
    sim.addProcess({.pid = 101, .name = ""});
    sim.addProcess({.pid = 102, .name = "daemon", .application = false});
    const WindowServer server{sim.windowList(), sim.processes()};
    struct Case {
        std::optional<CGWin> window;
        const char* text;
    } const cases[] = {
        {std::nullopt, "none"},
        {CGWin{4711, 100, {0, 25, 1440, 875}}, "Files#4711(0,25 1440x875)"},
        {CGWin{12, 101, {0, 0, 100.7, 100}}, "pid 101#12(0,0 100x100)"},
        {CGWin{13, 102, {-5.5, 0, 60, 60}}, "pid 102#13(-5,0 60x60)"},
        {CGWin{14, 999, {0, 0, 60, 60}}, "pid 999#14(0,0 60x60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(server.describe(c.window), c.text);
    }
}

}  // namespace
}  // namespace pivora

// The simulated workspace reports the exit of watched processes only, after their windows.
#include "desktop/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivora {
namespace {

// Both processes exit under the same handler, but only pid 10 was watched, so 11 must leave no
// entry. The second exit of 10 must add none either, which is why the whole list is compared.
TEST(SimWorkspace, ReportsOnlyWatchedExitsOnce) {
    SimDesktop desktop;
    ASSERT_TRUE(desktop.addProcess({.pid = 10}));
    ASSERT_TRUE(desktop.addProcess({.pid = 11}));
    std::vector<std::int32_t> exited;
    desktop.workspace().setTerminationHandler([&](std::int32_t pid) { exited.push_back(pid); });
    desktop.workspace().watchTermination(10);

    desktop.exitProcess(11);
    desktop.exitProcess(10);
    desktop.exitProcess(10);
    EXPECT_EQ(exited, std::vector<std::int32_t>{10});
}

TEST(SimWorkspace, WindowsAreGoneWhenTheExitIsReported) {
    SimDesktop desktop;
    ASSERT_TRUE(desktop.addProcess({.pid = 10}));
    const std::uint32_t window = desktop.addWindow(10, {});
    ASSERT_NE(window, 0u);
    bool windowGone = false;
    // The window is looked up while the handler runs, since a look after exitProcess could not
    // tell which came first. The flag starts false, so a handler that is not called fails the test
    // too.
    desktop.workspace().setTerminationHandler([&](std::int32_t) { windowGone = !desktop.window(window); });
    desktop.workspace().watchTermination(10);
    desktop.exitProcess(10);
    EXPECT_TRUE(windowGone);
}

}  // namespace
}  // namespace pivora

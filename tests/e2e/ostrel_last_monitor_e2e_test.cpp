// The real program while the last RandR monitor goes away and comes back: the root screen
// takes over at once, and the monitor after it, without waiting for another screen change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ostrel_fixture.h"

namespace pivora {
namespace {

constexpr const char* monitorsSource = "DISPLAYS: source = RandR 1.5 monitors";
constexpr const char* rootScreenSource =
    "DISPLAYS: source = the root screen with the work area (RandR reports no monitor)";

class OstrelLastMonitorTest : public OstrelE2ETest {
protected:
    void TearDown() override {
        std::system("xrandr --delmonitor solo >/dev/null 2>&1; xrandr --output screen --auto >/dev/null 2>&1");
        OstrelE2ETest::TearDown();
    }

    // How often the log says `line` so far.
    std::size_t times(const std::string& line) const { return std::ranges::count(messages(), line); }

    ::testing::AssertionResult loggedAgain(const std::string& line, std::size_t before) {
        if (eventually([&] { return times(line) > before; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no new \"" << line << "\" in the log:\n" << readFile(logFile());
    }
};

// Qt's screens said nothing when the user deleted the last monitor they defined, so the
// vanished monitor kept its slots until some unrelated change.
TEST_F(OstrelLastMonitorTest, TheRootScreenTakesOverWhenTheLastMonitorIsDeletedAndBack) {
    // One monitor of the user's own, over an output that is off.
    ASSERT_EQ(std::system(
                  "xrandr --setmonitor solo 1920/508x1080/286+0+0 none && xrandr --fb 1920x1080 --output screen --off"),
              0);
    Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged(monitorsSource));

    ASSERT_EQ(std::system("xrandr --delmonitor solo"), 0);
    EXPECT_TRUE(loggedAgain(rootScreenSource, 0));

    const std::size_t before = times(monitorsSource);
    ASSERT_EQ(std::system("xrandr --output screen --auto"), 0);
    EXPECT_TRUE(loggedAgain(monitorsSource, before));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

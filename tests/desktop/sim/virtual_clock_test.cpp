// The virtual clock: tasks run in deadline order on the advancing thread, with time
// standing at each task's deadline.
#include "desktop/sim/virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

using namespace std::chrono_literals;

class VirtualClockTest : public ::testing::Test {
protected:
    // A task that records its name and the virtual time it ran at, in ms from the start.
    std::function<void()> note(std::string name) {
        return [this, name] { ran.push_back(name + "@" + std::to_string((clock.now() - start) / 1ms)); };
    }

    VirtualClock clock;
    const SteadyTime start = clock.now();
    std::vector<std::string> ran;
};

TEST_F(VirtualClockTest, RunsDueTasksInDeadlineOrderThenSchedulingOrder) {
    clock.schedule(30ms, note("c"));
    clock.schedule(10ms, note("a"));
    clock.schedule(30ms, note("d"));
    clock.schedule(10ms, note("b"));
    clock.schedule(31ms, note("later"));
    clock.advance(30ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@10", "b@10", "c@30", "d@30"}));
    EXPECT_EQ(clock.now() - start, 30ms);
    clock.advance(1ms);
    EXPECT_EQ(ran.back(), "later@31");
}

TEST_F(VirtualClockTest, TasksScheduledByTasksRunWhenDueInsideTheWindow) {
    clock.schedule(10ms, [this] {
        clock.schedule(0ms, note("right after"));
        clock.schedule(15ms, note("inside"));
        clock.schedule(50ms, note("outside"));
    });
    clock.advance(40ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"right after@10", "inside@25"}));
    clock.advanceTo(start + 60ms);
    EXPECT_EQ(ran.back(), "outside@60");
}

TEST_F(VirtualClockTest, NothingRunsUntilAdvancedAndTimeNeverGoesBack) {
    clock.schedule(0ms, note("now"));
    clock.schedule(-5ms, note("overdue"));
    EXPECT_TRUE(ran.empty());
    clock.advanceTo(start - 1s);
    EXPECT_EQ(ran, (std::vector<std::string>{"overdue@0", "now@0"}));
    EXPECT_EQ(clock.now(), start);
}

}  // namespace
}  // namespace pivora

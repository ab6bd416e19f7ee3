// Process exits reach the handler once, for the right pid, without polling by the caller.
#include "desktop/linux/pidfd_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "held_child.h"

namespace pivora {
namespace {

// Gathers the pids that a watcher's handler reports, so that a test can block until enough have
// come and then compare pids and order. The tests start held child processes, hand their pids to
// the watcher, end them and check the log. The mutex guards the list because the handler may run
// on another thread than the waiting test.
class ExitLog {
public:
    void add(std::int32_t pid) {
        {
            std::lock_guard lock(mutex_);
            pids_.push_back(pid);
        }
        changed_.notify_all();
    }
    std::vector<std::int32_t> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Reports that came before the call count too. After ten seconds the wait gives up and the
        // short list fails the comparison instead of hanging.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return pids_.size() >= count; });
        return pids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int32_t> pids_;
};

TEST(PidfdWatcher, ReportsEachWatchedExitOnceWithItsPid) {
    ExitLog exits;
    // The log is declared first, so it outlives the watcher whose handler refers to it.
    PidfdWatcher watcher([&](std::int32_t pid) { exits.add(pid); });
    HeldChild first = HeldChild::spawn();
    HeldChild second = HeldChild::spawn();
    ASSERT_TRUE(watcher.watch(first.pid));
    ASSERT_TRUE(watcher.watch(second.pid));
    ASSERT_TRUE(watcher.watch(first.pid));  // twice is harmless

    // Ending the second child first tells exit order from watch order.
    second.end();
    EXPECT_EQ(exits.waitFor(1), std::vector<std::int32_t>{second.pid});
    first.end();
    EXPECT_EQ(exits.waitFor(2), (std::vector<std::int32_t>{second.pid, first.pid}));
}

TEST(PidfdWatcher, AProcessAlreadyGoneIsReportedAtOnce) {
    ExitLog exits;
    PidfdWatcher watcher([&](std::int32_t pid) { exits.add(pid); });
    HeldChild child = HeldChild::spawn();
    child.end();  // reaped: the pid no longer exists
    ASSERT_TRUE(watcher.watch(child.pid));
    EXPECT_EQ(exits.waitFor(1), std::vector<std::int32_t>{child.pid});
}

TEST(PidfdWatcher, RefusesPidsThatCannotBeProcesses) {
    PidfdWatcher watcher([](std::int32_t) {});
    EXPECT_FALSE(watcher.watch(0));
    EXPECT_FALSE(watcher.watch(-5));
}

}  // namespace
}  // namespace pivora

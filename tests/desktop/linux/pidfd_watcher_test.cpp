// Process exits reach the handler once, for the right pid, without polling by the caller.
#include "desktop/linux/pidfd_watcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pivora {
namespace {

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
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return pids_.size() >= count; });
        return pids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int32_t> pids_;
};

// A child that lives until its pipe is closed.
struct Child {
    pid_t pid = -1;
    int release = -1;

    static Child spawn() {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[1]);
            char c;
            (void)!read(fds[0], &c, 1);
            _exit(0);
        }
        close(fds[0]);
        return {pid, fds[1]};
    }
    void end() {
        close(release);
        waitpid(pid, nullptr, 0);
    }
};

TEST(PidfdWatcher, ReportsEachWatchedExitOnceWithItsPid) {
    ExitLog exits;
    PidfdWatcher watcher([&](std::int32_t pid) { exits.add(pid); });
    Child first = Child::spawn();
    Child second = Child::spawn();
    ASSERT_TRUE(watcher.watch(first.pid));
    ASSERT_TRUE(watcher.watch(second.pid));
    ASSERT_TRUE(watcher.watch(first.pid));  // twice is harmless

    second.end();
    EXPECT_EQ(exits.waitFor(1), std::vector<std::int32_t>{second.pid});
    first.end();
    EXPECT_EQ(exits.waitFor(2), (std::vector<std::int32_t>{second.pid, first.pid}));
}

TEST(PidfdWatcher, AProcessAlreadyGoneIsReportedAtOnce) {
    ExitLog exits;
    PidfdWatcher watcher([&](std::int32_t pid) { exits.add(pid); });
    Child child = Child::spawn();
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

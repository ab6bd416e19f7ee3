// The worker thread: order of immediate and delayed blocks, the access lock, the OS
// thread name, and lifetimes around destruction.
#include "worker/ax_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "desktop/linux/timer_thread.h"
#include "desktop/sim/virtual_clock.h"

namespace pivora {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<std::string>;

// How long the test thread waits for the worker before giving up.
constexpr auto patience = 10s;

// What the blocks did, in order, for the test thread to wait on.
class Journal {
public:
    // Notifies under the lock: the waiter may destroy the journal as soon as it sees the entry.
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }

    // The entries once there are `count` of them, else what there is at the deadline.
    Entries waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return entries_.size() >= count; });
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Entries entries_;
};

// A block that holds the worker until the test opens the gate.
class Gate {
public:
    ~Gate() { open(); }

    std::function<void()> block() {
        return [this, opened = opened_.get_future().share()] {
            entered_.set_value();
            opened.wait_for(patience);
        };
    }
    bool waitUntilEntered() { return entered_.get_future().wait_for(patience) == std::future_status::ready; }
    void open() {
        if (!isOpen_) opened_.set_value();
        isOpen_ = true;
    }

private:
    std::promise<void> entered_;
    std::promise<void> opened_;
    bool isOpen_ = false;
};

// Tells when the last copy of its token, captured by a block, was destroyed.
class ReleaseSignal {
public:
    std::shared_ptr<void> token() {
        return std::shared_ptr<void>(nullptr, [promise = &released_](void*) { promise->set_value(); });
    }
    bool released() { return future_.wait_for(patience) == std::future_status::ready; }

private:
    std::promise<void> released_;
    std::future<void> future_ = released_.get_future();
};

template <typename TheScheduler>
class Worker : public ::testing::Test {
protected:
    Worker() { thread->start(); }

    // A block that records `entry`, marked when it did not run on the worker.
    std::function<void()> note(std::string entry) {
        return [this, entry] { journal.add(thread->isCurrent() ? entry : entry + " (off the worker)"); };
    }

    Journal journal;
    Gate gate;
    TheScheduler scheduler;
    std::unique_ptr<AXThread> thread = std::make_unique<AXThread>("PivoraPoC.AX", scheduler);
};

using OnTimerThread = Worker<TimerThread>;
using OnVirtualClock = Worker<VirtualClock>;

TEST_F(OnTimerThread, RunsBlocksInArrivalOrderAndAPostFromTheWorkerAfterTheCurrentBlock) {
    thread->async(gate.block());
    thread->async([this] {
        thread->async(note("posted by A"));
        journal.add("A");
    });
    thread->async(note("B"));
    gate.open();
    EXPECT_EQ(journal.waitFor(3), (Entries{"A", "B", "posted by A"}));
    EXPECT_FALSE(thread->isCurrent());
}

TEST_F(OnVirtualClock, DelayedBlockQueuesBehindWhatWasQueuedWhenItsDelayRanOut) {
    thread->async(gate.block());
    thread->async(note("A"));
    thread->after(0s, note("delay 0"));
    thread->after(50ms, note("delay 50ms"));
    thread->after(10ms, note("delay 10ms"));
    thread->async(note("B"));
    scheduler.advance(0s);
    thread->async(note("C"));
    scheduler.advance(50ms);
    gate.open();
    EXPECT_EQ(journal.waitFor(6), (Entries{"A", "B", "delay 0", "C", "delay 10ms", "delay 50ms"}));
}

TEST_F(OnTimerThread, DelayedBlocksRunOnTheWorkerAfterBlocksQueuedBefore) {
    thread->async(gate.block());
    thread->async(note("A"));
    thread->after(0s, note("delay 0"));
    thread->after(0.001, note("delay 1ms"));
    gate.open();
    EXPECT_EQ(journal.waitFor(3), (Entries{"A", "delay 0", "delay 1ms"}));
}

TEST_F(OnTimerThread, BlockHoldsTheAccessLockForItsWholeRun) {
    thread->async(gate.block());
    ASSERT_TRUE(gate.waitUntilEntered());
    const bool taken = thread->access().try_lock();
    if (taken) thread->access().unlock();
    EXPECT_FALSE(taken);
    gate.open();
    thread->async([this] {
        std::lock_guard again(thread->access());  // recursive: a block may take it again
        journal.add("re-entered");
    });
    EXPECT_EQ(journal.waitFor(1), Entries{"re-entered"});
}

TEST_F(OnTimerThread, OSThreadNameIsTheLogNameCutTo15Bytes) {
    AXThread tap("PivoraPoC.EventTap", scheduler);
    tap.start();
    const auto recordName = [this] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        journal.add(name);
    };
    thread->async(recordName);
    EXPECT_EQ(journal.waitFor(1), Entries{"PivoraPoC.AX"});
    tap.async(recordName);
    EXPECT_EQ(journal.waitFor(2), (Entries{"PivoraPoC.AX", "PivoraPoC.Event"}));
    EXPECT_EQ(tap.name(), "PivoraPoC.EventTap");
}

TEST_F(OnVirtualClock, DelayedBlockOfADestroyedThreadIsDropped) {
    ReleaseSignal signal;
    thread->after(1s, [this, token = signal.token()] { journal.add("ran"); });
    thread.reset();
    scheduler.advance(1s);
    EXPECT_TRUE(signal.released());
    EXPECT_EQ(journal.waitFor(0), Entries{});
}

TEST_F(OnTimerThread, DelayedBlockOfADestroyedThreadIsDropped) {
    // The timer runs one task at a time, so the delayed post cannot fire before this
    // first task returns, which is after the thread is gone.
    std::promise<void> destroyed;
    scheduler.schedule(0s, [gone = destroyed.get_future().share()] { gone.wait_for(patience); });
    ReleaseSignal signal;
    thread->after(0s, [this, token = signal.token()] { journal.add("ran"); });
    thread.reset();
    destroyed.set_value();
    EXPECT_TRUE(signal.released());
    EXPECT_EQ(journal.waitFor(0), Entries{});
}

// A block stuck in a write to a hung home folder held the program's exit for ever.
TEST_F(OnVirtualClock, AStopWithABoundWaitsForTheRunningBlockOnlyThatLong) {
    AXThread idle("PivoraPoC.Idle", scheduler);
    idle.start();
    EXPECT_TRUE(idle.stop(patience));

    thread->async(gate.block());
    ASSERT_TRUE(gate.waitUntilEntered());
    EXPECT_FALSE(thread->stop(10ms));
    // The block, left running, ends on its own.
    gate.open();
}

TEST_F(OnVirtualClock, DestroyedFromItsOwnBlockFinishesThatBlockAndDropsTheRest) {
    ReleaseSignal signal;
    thread->async([this, &signal] {
        thread->async([this, token = signal.token()] { journal.add("queued block ran"); });
        thread.reset();
        journal.add("destroying block finished");
    });
    EXPECT_EQ(journal.waitFor(1), Entries{"destroying block finished"});
    EXPECT_TRUE(signal.released());
}

}  // namespace
}  // namespace pivora

// One timer thread for every delayed task of the process.
#include "desktop/linux/timer_thread.h"

#include <pthread.h>

namespace pivora {

// Runs delayed tasks one after another on a single thread. schedule() queues a task under the
// mutex and wakes the thread, which looks at the earliest deadline again. Once stopping_ is set,
// no further task starts.
TimerThread::TimerThread() : thread_([this] { run(); }) {}

TimerThread::~TimerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TimerThread::schedule(Duration delay, std::function<void()> task) {
    const SteadyTime deadline = std::chrono::steady_clock::now() + delay;
    {
        std::lock_guard lock(mutex_);
        pending_.push(deadline, std::move(task));
    }
    wake_.notify_all();
}

void TimerThread::run() {
    pthread_setname_np(pthread_self(), "PivoraPoC.timer");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const SteadyTime deadline = pending_.nextDeadline();
        if (std::chrono::steady_clock::now() < deadline) {
            // An earlier task, a stop or a spurious wake-up can end the wait, so the loop checks
            // everything afresh.
            wake_.wait_until(lock, deadline);
            continue;
        }
        auto task = pending_.pop();
        // Unlocked while the task runs, so that it can call schedule() itself.
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace pivora

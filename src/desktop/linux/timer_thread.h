// The real scheduler: one thread that sleeps until the earliest deadline and runs its
// task there. Tasks are expected to be short (they post elsewhere).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop/clock.h"
#include "desktop/timer_queue.h"

namespace pivora {

class TimerThread final : public Scheduler {
public:
    TimerThread();
    ~TimerThread() override;  // drops tasks not yet due

    void schedule(Duration delay, std::function<void()> task) override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    TimerQueue pending_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pivora

// Time for tests: a clock that stands still until the test advances it, and a scheduler
// whose tasks run on the advancing thread when their deadlines are reached.
#pragma once

#include <mutex>

#include "desktop/clock.h"
#include "desktop/timer_queue.h"

namespace pivora {

class VirtualClock final : public Clock, public Scheduler {
public:
    SteadyTime now() override;
    // Starts at wallStart and moves with advance(); setWall() steps it alone, as a clock
    // adjustment does.
    double secondsSince1970() override;
    void setWall(double secondsSince1970);
    static constexpr double wallStart = 1.8e9;

    // Stores the task for now + delay; nothing runs until the clock is advanced.
    void schedule(Duration delay, std::function<void()> task) override;

    // Moves time forward, running every task due by then in deadline order (equal deadlines
    // in scheduling order) on the calling thread; while a task runs, now() is its deadline.
    // Tasks scheduled meanwhile run too when they fall due inside the window. Time never
    // goes back: a target in the past only runs what is due now.
    void advance(Duration by);
    void advanceTo(SteadyTime target);

private:
    std::mutex mutex_;
    SteadyTime now_{};
    double wallOffset_ = wallStart;  // the wall time at now_ == SteadyTime{}
    TimerQueue pending_;
};

}  // namespace pivora

// Time as the system sees it: a monotonic clock, the calendar time, and delayed work. Tests
// swap in a virtual clock they advance by hand.
#pragma once

#include <chrono>
#include <functional>

namespace pivora {

using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    virtual SteadyTime now() = 0;
    // Seconds since 1970, for stored time stamps; it may step back or forward. Measure
    // intervals with now().
    virtual double secondsSince1970() = 0;
};

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler() = default;

    // Runs `task` on the scheduler's own thread once `delay` has passed. Tasks whose
    // deadlines are equal run in the order they were scheduled. Cannot be cancelled.
    virtual void schedule(Duration delay, std::function<void()> task) = 0;
};

inline Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

}  // namespace pivora

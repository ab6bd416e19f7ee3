// The virtual clock: deadlines kept in order, run by whoever advances time.
#include "desktop/sim/virtual_clock.h"

#include <algorithm>

namespace pivora {

SteadyTime VirtualClock::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

double VirtualClock::secondsSince1970() {
    std::lock_guard lock(mutex_);
    return wallOffset_ + std::chrono::duration<double>(now_.time_since_epoch()).count();
}

void VirtualClock::setWall(double secondsSince1970) {
    std::lock_guard lock(mutex_);
    wallOffset_ = secondsSince1970 - std::chrono::duration<double>(now_.time_since_epoch()).count();
}

void VirtualClock::schedule(Duration delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    pending_.push(now_ + delay, std::move(task));
}

void VirtualClock::advance(Duration by) {
    SteadyTime target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + by;
    }
    advanceTo(target);
}

void VirtualClock::advanceTo(SteadyTime target) {
    std::unique_lock lock(mutex_);
    target = std::max(target, now_);
    while (!pending_.empty() && pending_.nextDeadline() <= target) {
        // A task scheduled with a negative delay is due at once, without moving time back.
        now_ = std::max(now_, pending_.nextDeadline());
        auto task = pending_.pop();
        // Tasks may schedule further tasks or take other locks.
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
    now_ = target;
}

}  // namespace pivora

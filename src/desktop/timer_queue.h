// The tasks a scheduler holds until they fall due, in the order a Scheduler promises: earliest
// deadline first, equal deadlines in the order they were pushed. Not thread-safe: the
// scheduler that owns it guards it with its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "desktop/clock.h"

namespace pivora {

class TimerQueue {
public:
    void push(SteadyTime deadline, std::function<void()> task) {
        pending_.push({deadline, nextSequence_++, std::move(task)});
    }

    bool empty() const { return pending_.empty(); }

    // The earliest deadline; only when not empty().
    SteadyTime nextDeadline() const { return pending_.top().deadline; }

    // Takes out the task of nextDeadline(); only when not empty().
    std::function<void()> pop() {
        // top() is const only to keep the heap's order; the task is not part of that order.
        auto task = std::move(const_cast<Pending&>(pending_.top()).task);
        pending_.pop();
        return task;
    }

private:
    struct Pending {
        SteadyTime deadline;
        std::uint64_t sequence;
        std::function<void()> task;
    };
    struct Later {
        bool operator()(const Pending& a, const Pending& b) const {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };

    std::priority_queue<Pending, std::vector<Pending>, Later> pending_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace pivora

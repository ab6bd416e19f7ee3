// The real scheduler: one thread that sleeps until the earliest deadline and runs its
// task there. Tasks are expected to be short (they post elsewhere).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "desktop/clock.h"

namespace pivora {

class TimerThread final : public Scheduler {
public:
    TimerThread();
    ~TimerThread() override;  // drops tasks not yet due

    void schedule(Duration delay, std::function<void()> task) override;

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

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::priority_queue<Pending, std::vector<Pending>, Later> pending_;
    std::uint64_t nextSequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pivora

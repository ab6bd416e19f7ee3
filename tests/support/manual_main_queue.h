// A stand-in for the main thread in tests: blocks posted to it run when the test drains it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace pivora {

// Blocks posted to "the main thread", run when the test drains them.
class ManualMainQueue {
public:
    void post(std::function<void()> block) {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    // Runs the blocks posted so far and those they post.
    void drain() {
        for (;;) {
            std::function<void()> block;
            {
                std::lock_guard lock(mutex_);
                if (blocks_.empty()) return;
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            block();
        }
    }

    // Whether nothing waits to run.
    bool empty() {
        std::lock_guard lock(mutex_);
        return blocks_.empty();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> blocks_;
};

}  // namespace pivora

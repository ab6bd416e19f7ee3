// The simulated workspace: a watched process's exit is reported when the test ends it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "desktop/workspace.h"

namespace pivora {

class SimWorkspace final : public Workspace {
public:
    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    void watchTermination(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        watched_.insert(pid);
    }

    // Called by the simulated desktop, on the thread that ended the process.
    void processExited(std::int32_t pid) {
        std::function<void(std::int32_t)> handler;
        {
            std::lock_guard lock(mutex_);
            if (!watched_.erase(pid)) return;
            handler = handler_;
        }
        if (handler) handler(pid);
    }

private:
    std::mutex mutex_;
    std::function<void(std::int32_t)> handler_;
    std::unordered_set<std::int32_t> watched_;
};

}  // namespace pivora

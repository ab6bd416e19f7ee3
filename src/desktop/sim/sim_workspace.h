// The simulated workspace: a watched process's exit is reported when the test ends it, and a
// window manager change when the test says so.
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

    bool watchTermination(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        if (!watchable_) return false;
        watched_.insert(pid);
        return true;
    }

    // Unwatchable: every later watch fails, as without pidfds.
    void setWatchable(bool watchable) {
        std::lock_guard lock(mutex_);
        watchable_ = watchable;
    }

    void setWindowManagerChangedHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        managerChanged_ = std::move(handler);
    }

    // Another window manager has taken the windows over; on the calling thread.
    void windowManagerChanged() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = managerChanged_;
        }
        if (handler) handler();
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
    std::function<void()> managerChanged_;
    bool watchable_ = true;
    std::unordered_set<std::int32_t> watched_;
};

}  // namespace pivora

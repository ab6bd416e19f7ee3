// The simulated workspace: a watched process's exit is reported when the test ends it, and a
// window manager change and a power-off notice when the test says so.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "desktop/handler_slot.h"
#include "desktop/workspace.h"

namespace pivora {

class SimWorkspace final : public Workspace {
public:
    SimWorkspace() { powerOff_.set(goOnAtOnce); }

    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        terminated_.set(std::move(handler));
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
        managerChanged_.set(std::move(handler));
    }

    // Another window manager has taken the windows over; on the calling thread.
    void windowManagerChanged() { managerChanged_(); }

    void setPowerOffHandler(std::function<void(std::function<void()>)> handler) override {
        powerOff_.set(handler ? std::move(handler) : goOnAtOnce);
    }

    void powerOffRequested(std::function<void()> done) override { powerOff_(std::move(done)); }

    // Called by the simulated desktop, on the thread that ended the process.
    void processExited(std::int32_t pid) {
        {
            std::lock_guard lock(mutex_);
            if (!watched_.erase(pid)) return;
        }
        terminated_(pid);
    }

private:
    static void goOnAtOnce(std::function<void()> done) { done(); }

    std::mutex mutex_;
    bool watchable_ = true;
    std::unordered_set<std::int32_t> watched_;
    HandlerSlot<std::int32_t> terminated_;
    HandlerSlot<> managerChanged_;
    HandlerSlot<std::function<void()>> powerOff_;
};

}  // namespace pivora

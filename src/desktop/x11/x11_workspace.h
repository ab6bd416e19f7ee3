// The workspace on X11: application exits from the kernel's pidfds, and the window manager
// changing hands as the manager watch tells it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "desktop/linux/pidfd_watcher.h"
#include "desktop/workspace.h"

namespace pivora {

class X11Workspace final : public Workspace {
public:
    X11Workspace() : watcher_([this](std::int32_t pid) { terminated(pid); }) {}

    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        std::lock_guard lock(mutex_);
        terminated_ = std::move(handler);
    }

    bool watchTermination(std::int32_t pid) override { return watcher_.watch(pid); }

    void setWindowManagerChangedHandler(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        managerChanged_ = std::move(handler);
    }

    // The manager watch has settled after a handover; on a backend thread.
    void windowManagerChanged() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = managerChanged_;
        }
        if (handler) handler();
    }

private:
    void terminated(std::int32_t pid) {
        std::function<void(std::int32_t)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = terminated_;
        }
        if (handler) handler(pid);
    }

    std::mutex mutex_;
    std::function<void(std::int32_t)> terminated_;
    std::function<void()> managerChanged_;
    PidfdWatcher watcher_;  // last: its thread calls terminated() until it is joined
};

}  // namespace pivora

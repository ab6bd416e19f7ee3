// The workspace of a Linux desktop: application exits come from the kernel's pidfds.
#pragma once

#include <mutex>

#include "desktop/linux/pidfd_watcher.h"
#include "desktop/workspace.h"

namespace pivora {

class PidfdWorkspace final : public Workspace {
public:
    PidfdWorkspace() : watcher_([this](std::int32_t pid) { terminated(pid); }) {}

    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    void watchTermination(std::int32_t pid) override { watcher_.watch(pid); }

private:
    void terminated(std::int32_t pid) {
        std::function<void(std::int32_t)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) handler(pid);
    }

    std::mutex mutex_;
    std::function<void(std::int32_t)> handler_;
    PidfdWatcher watcher_;  // last: its thread calls terminated() until it is joined
};

}  // namespace pivora

// The workspace on X11: application exits from the kernel's pidfds, and the window manager
// changing hands as the manager watch tells it.
#pragma once

#include <cstdint>
#include <functional>

#include "desktop/handler_slot.h"
#include "desktop/linux/pidfd_watcher.h"
#include "desktop/workspace.h"

namespace pivora {

class X11Workspace final : public Workspace {
public:
    X11Workspace() : watcher_([this](std::int32_t pid) { terminated_(pid); }) {}

    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        terminated_.set(std::move(handler));
    }
    bool watchTermination(std::int32_t pid) override { return watcher_.watch(pid); }
    void setWindowManagerChangedHandler(std::function<void()> handler) override {
        managerChanged_.set(std::move(handler));
    }

    // The manager watch has settled after a handover; on a backend thread.
    void windowManagerChanged() { managerChanged_(); }

private:
    HandlerSlot<std::int32_t> terminated_;
    HandlerSlot<> managerChanged_;
    PidfdWatcher watcher_;  // last: its thread calls terminated_ until it is joined
};

}  // namespace pivora

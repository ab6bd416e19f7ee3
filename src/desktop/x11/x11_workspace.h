// The workspace on X11: application exits from the kernel's pidfds, the window manager
// changing hands as the manager watch tells it, and the power-off notice as the shell hears it
// from logind.
#pragma once

#include <cstdint>
#include <functional>

#include "desktop/handler_slot.h"
#include "desktop/linux/pidfd_watcher.h"
#include "desktop/workspace.h"

namespace pivora {

class X11Workspace final : public Workspace {
public:
    X11Workspace() : watcher_([this](std::int32_t pid) { terminated_(pid); }) { powerOff_.set(goOnAtOnce); }

    void setTerminationHandler(std::function<void(std::int32_t)> handler) override {
        terminated_.set(std::move(handler));
    }
    bool watchTermination(std::int32_t pid) override { return watcher_.watch(pid); }
    void setWindowManagerChangedHandler(std::function<void()> handler) override {
        managerChanged_.set(std::move(handler));
    }

    void setPowerOffHandler(std::function<void(std::function<void()>)> handler) override {
        powerOff_.set(handler ? std::move(handler) : goOnAtOnce);
    }

    // The manager watch has settled after a handover; on a backend thread.
    void windowManagerChanged() { managerChanged_(); }

    void powerOffRequested(std::function<void()> done) override { powerOff_(std::move(done)); }

private:
    static void goOnAtOnce(std::function<void()> done) { done(); }

    HandlerSlot<std::int32_t> terminated_;
    HandlerSlot<> managerChanged_;
    HandlerSlot<std::function<void()>> powerOff_;
    PidfdWatcher watcher_;  // last: its thread calls terminated_ until it is joined
};

}  // namespace pivora

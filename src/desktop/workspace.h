// Desktop-wide notifications: applications that terminate, the window manager changing hands,
// the system about to power off.
#pragma once

#include <cstdint>
#include <functional>

namespace pivora {

class Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    virtual ~Workspace() = default;

    // The handler gets the pid of each watched process once it has exited. It runs on a
    // backend thread; post from it to your own thread. Set it before watching.
    virtual void setTerminationHandler(std::function<void(std::int32_t pid)> handler) = 0;

    // Watches one process instance until it exits. Watching a pid that is watched already
    // does nothing; a pid that is already gone is reported at once. False when the process
    // cannot be watched (no pidfd: an old kernel, no descriptors left): its exit goes unreported.
    virtual bool watchTermination(std::int32_t pid) = 0;

    // The handler runs, on a backend thread, once another window manager has taken the
    // windows over (or one runs again after none did): windows it let go of and took back
    // are still the same windows, and may have been moved.
    virtual void setWindowManagerChangedHandler(std::function<void()> handler) = 0;

    // The handler runs when the system is about to power off or restart, on a thread of the
    // backend's choosing: post from it to your own thread. It calls `done`, from any thread,
    // once its work is done; the system waits for that, but no longer than its own delay limit
    // (logind's InhibitDelayMaxSec, 5 s by default). Without a handler the system goes on at once.
    virtual void setPowerOffHandler(std::function<void(std::function<void()> done)> handler) = 0;

    // The system is about to power off, as the shell heard it from the session (logind): the
    // handler runs on the calling thread. `done` lets the system go on.
    virtual void powerOffRequested(std::function<void()> done) = 0;
};

}  // namespace pivora

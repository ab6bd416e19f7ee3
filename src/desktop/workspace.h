// Desktop-wide notifications: applications that terminate, the window manager changing hands.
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
};

}  // namespace pivora

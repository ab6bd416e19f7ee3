// Desktop-wide notifications: for now, applications that terminate.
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
    // does nothing; a pid that is already gone is reported at once.
    virtual void watchTermination(std::int32_t pid) = 0;
};

}  // namespace pivora

// Whether the window manager is settled: one runs and is not handing the windows over to
// another. While the manager changes hands (`openbox --replace`, a crashed manager
// restarting) every client is let go of and taken back with a new frame, keeping its
// number; a client that is not managed then may only be waiting to be taken back, so no
// reader should call it gone. The same holds while no manager runs at all.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/clock.h"
#include "desktop/x11/manager/x11_manager_facts.h"

namespace pivora {

class X11Connection;

class X11ManagerWatch {
public:
    // The windows whose return a handover waits for: those still existing must be managed
    // again before the watch settles, or `bound` must have passed since a manager runs.
    using AwaitedWindows = std::function<std::vector<xcb_window_t>()>;

    // The record of the running manager as of the events applied (X11Mirror::manager).
    using ManagerRecord = std::function<X11ManagerFacts()>;
    // Whether every one of the windows is managed or gone, asked of the server.
    using AllTakenBack = std::function<bool(const std::vector<xcb_window_t>&)>;

    // Adds its event handler to `connection`; construct before the events start, after the
    // handler the record follows.
    X11ManagerWatch(X11Connection& connection, ManagerRecord manager, AllTakenBack takenBack, Scheduler& scheduler,
                    Duration bound);
    X11ManagerWatch(const X11ManagerWatch&) = delete;
    X11ManagerWatch& operator=(const X11ManagerWatch&) = delete;
    ~X11ManagerWatch();

    // Set both before the events start.
    void setAwaitedWindows(AwaitedWindows awaited);
    // Called, on a backend thread, each time the watch settles after a handover.
    void addSettledHandler(std::function<void()> handler);

    // Any thread.
    bool settled() const;

    // No settled handler runs after this returns; call it before what they call goes.
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pivora

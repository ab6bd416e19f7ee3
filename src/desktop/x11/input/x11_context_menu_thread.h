// The thread context menus are closed on, apart from the tap's: closing one waits for the X
// server, and a grabbed wheel step must never wait behind it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "desktop/x11/input/x11_context_menu.h"

namespace pivora {

class X11ContextMenuThread {
public:
    explicit X11ContextMenuThread(ContextMenuCloser closer);
    X11ContextMenuThread(const X11ContextMenuThread&) = delete;
    X11ContextMenuThread& operator=(const X11ContextMenuThread&) = delete;
    // Waits for the closing under way; those not begun are dropped, `done` and all.
    ~X11ContextMenuThread();

    // Any thread: queues the closing and returns at once; `done` runs on this thread.
    void close(const ContextMenuTarget& target, std::function<void(const ContextMenuClosing&)> done);

private:
    struct Closing {
        ContextMenuTarget target;
        std::function<void(const ContextMenuClosing&)> done;
    };

    void run();

    ContextMenuCloser closer_;
    std::mutex mutex_;  // guards the two below
    std::deque<Closing> queued_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace pivora

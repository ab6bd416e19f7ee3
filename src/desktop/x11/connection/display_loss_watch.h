// A connection of its own to the X server, read by a thread of its own: it tells when the
// server goes (a logout, a killed server) whatever the rest of the program is doing, also
// while it waits in a call that never returns without the server.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <thread>

namespace pivora {

class DisplayLossWatch {
public:
    // Connects to `displayName` ($DISPLAY when empty) and watches; `lost` runs once, on the
    // watch's thread, when the connection ends. A server that cannot be reached at all
    // counts as gone: `lost` runs at once.
    DisplayLossWatch(const std::string& displayName, std::function<void()> lost);
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;
    // Stops watching.
    ~DisplayLossWatch();

private:
    void watch();

    std::function<void()> lost_;
    xcb_connection_t* connection_ = nullptr;
    int stopEvent_ = -1;  // an eventfd that ends the thread's wait
    std::thread thread_;
};

}  // namespace pivora

// What this program's own windows (the overlay panels) need of the display server.
#pragma once

namespace pivora {

class OwnWindows {
public:
    OwnWindows() = default;
    OwnWindows(const OwnWindows&) = delete;
    OwnWindows& operator=(const OwnWindows&) = delete;
    virtual ~OwnWindows() = default;

    // Whether windows with alpha are blended on screen, that is, a compositing manager runs.
    // Asked anew each time, since a compositor can start and stop while we run. Any thread;
    // false when it cannot be told.
    virtual bool compositorRunning() = 0;
};

}  // namespace pivora

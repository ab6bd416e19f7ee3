// Our own windows on X11: whether a compositing manager blends them.
#pragma once

#include "desktop/own_windows.h"

namespace pivora {

class X11Mirror;

class X11OwnWindows final : public OwnWindows {
public:
    explicit X11OwnWindows(X11Mirror& mirror) : mirror_(mirror) {}

    // Whether the _NET_WM_CM_S<screen> selection of our screen has an owner (EWMH,
    // "Compositing Managers"), as the mirror follows it after one sync.
    bool compositorRunning() override;

private:
    X11Mirror& mirror_;
};

}  // namespace pivora

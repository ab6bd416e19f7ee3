// Our own windows on X11: whether a compositing manager blends them.
#pragma once

#include <xcb/xcb.h>

#include "desktop/own_windows.h"

namespace pivora {

class X11Connection;

class X11OwnWindows final : public OwnWindows {
public:
    explicit X11OwnWindows(X11Connection& connection);

    // Whether the _NET_WM_CM_S<screen> selection of our screen has an owner (EWMH,
    // "Compositing Managers"): one round trip.
    bool compositorRunning() override;

private:
    X11Connection& connection_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

}  // namespace pivora

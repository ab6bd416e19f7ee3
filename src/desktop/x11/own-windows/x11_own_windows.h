// Our own windows on X11: whether a compositing manager blends them, and their stacking as
// asked of the window manager.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "desktop/own_windows.h"

namespace pivora {

class X11Connection;
class X11Clients;

class X11OwnWindows final : public OwnWindows {
public:
    // Adds its event handler to `connection`; construct after the mirror, whose stacking
    // list it reads, and before the events start.
    X11OwnWindows(X11Connection& connection, X11Clients& clients);

    // Whether the _NET_WM_CM_S<screen> selection of our screen has an owner (EWMH,
    // "Compositing Managers"), as the mirror follows it after one sync.
    bool compositorRunning() override;

    // _NET_WM_STATE_ABOVE added or removed by a _NET_WM_STATE message to root.
    bool setKeepAbove(std::uint32_t window, bool above) override;

    // A _NET_RESTACK_WINDOW message to root, detail Below; where the manager does not list
    // it, a synthetic ConfigureRequest (X11Connection::requestRestack).
    bool orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) override;
    // The same with detail Above.
    bool orderAbove(std::uint32_t window, std::uint32_t sibling) override;

    // Set on the unmapped window itself (EWMH lets a client do so before mapping):
    // _NET_WM_STATE gains STICKY, SKIP_TASKBAR and SKIP_PAGER, _NET_WM_DESKTOP is all desktops.
    bool showOnEveryDesktop(std::uint32_t window) override;

    // Checked at every change of root's _NET_CLIENT_LIST_STACKING, on the event thread.
    void keepOrderedAbove(std::uint32_t upper, std::uint32_t lower) override;
    // EWMH _NET_MOVERESIZE_WINDOW, static gravity, x and y only.
    bool place(std::uint32_t window, Point origin) override;

private:
    bool restack(std::uint32_t window, std::uint32_t sibling, std::uint8_t stackMode);
    void keepOrder();

    X11Connection& connection_;
    X11Clients& clients_;
    std::mutex orderMutex_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> order_;  // upper, lower
};

}  // namespace pivora

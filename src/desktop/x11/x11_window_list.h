// The window list from the window manager's stacking order (EWMH _NET_CLIENT_LIST_STACKING).
// While the manager changes hands, or none runs, there is no list to give.
#pragma once

#include "desktop/window_list.h"
#include "desktop/x11/x11_clients.h"
#include "desktop/x11/x11_manager_watch.h"

namespace pivora {

class X11WindowList final : public WindowList {
public:
    X11WindowList(X11Clients& clients, const X11ManagerWatch& manager) : clients_(clients), manager_(manager) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override;

private:
    X11Clients& clients_;
    const X11ManagerWatch& manager_;
};

}  // namespace pivora

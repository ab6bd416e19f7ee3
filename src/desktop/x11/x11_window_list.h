// The window list from the window manager's stacking order (EWMH _NET_CLIENT_LIST_STACKING).
#pragma once

#include "desktop/window_list.h"
#include "desktop/x11/x11_clients.h"

namespace pivora {

class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(X11Clients& clients) : clients_(clients) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override;

private:
    X11Clients& clients_;
};

}  // namespace pivora

// Each managed client as the window list reports it.
#include "desktop/x11/x11_window_list.h"

namespace pivora {

std::optional<std::vector<WindowInfo>> X11WindowList::copyWindowInfo(WindowListOption option) {
    if (!manager_.settled()) return std::nullopt;
    const Decision read = clients_.freshRead();
    const auto stacking = clients_.stackingFrontFirst();
    if (!stacking) return std::nullopt;
    std::vector<WindowInfo> list;
    for (const ClientFacts& client : clients_.facts(*stacking)) {
        WindowInfo info;
        info.number = client.window;
        if (client.pid) info.ownerPid = *client.pid;
        info.layer = windowLayer(client);
        info.bounds = client.frame;
        info.alpha = client.opacity;
        info.onScreen = client.viewable && !client.hidden;
        if (option == WindowListOption::onScreenOnly && (!info.onScreen || client.type == ClientType::desktop)) {
            continue;
        }
        list.push_back(info);
    }
    return list;
}

}  // namespace pivora

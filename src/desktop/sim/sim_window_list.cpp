// The window list of the simulated desktop, front to back.
#include "desktop/sim/sim_window_list.h"

namespace pivora {

std::optional<std::vector<WindowInfo>> SimWindowList::copyWindowInfo(WindowListOption option) {
    std::lock_guard lock(state_.mutex);
    if (!state_.windowListAvailable) return std::nullopt;
    std::vector<WindowInfo> list;
    if (option == WindowListOption::allLayers) list = state_.unmanaged;
    for (std::uint32_t number : state_.frontToBack()) {
        const SimWindow& window = state_.windows.at(number);
        if (option != WindowListOption::all && !window.visible()) continue;
        list.push_back({window.spec.number, window.pid, window.spec.layer, window.spec.frame, window.spec.alpha,
                        window.visible()});
    }
    return list;
}

std::optional<std::string> SimWindowList::windowManagerName() {
    std::lock_guard lock(state_.mutex);
    return state_.windowManagerName;
}

}  // namespace pivora

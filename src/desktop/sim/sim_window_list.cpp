// The window list of the simulated desktop, front to back.
#include "desktop/sim/sim_window_list.h"

namespace pivora {

namespace {

constexpr WindowListOption options[] = {WindowListOption::all, WindowListOption::onScreenOnly,
                                        WindowListOption::allLayers};

}  // namespace

std::optional<std::vector<WindowInfo>> SimWindowList::copyWindowInfo(WindowListOption option) {
    std::lock_guard lock(state_.mutex);
    ++state_.windowListCopies;
    return listLocked(option);
}

std::optional<InputMoment> SimWindowList::markMoment(std::uint32_t inputTime) {
    std::lock_guard lock(state_.mutex);
    const std::uint64_t id = moments_.size() + 1;
    auto& lists = moments_[id];
    for (const WindowListOption option : options) lists[std::size_t(option)] = listLocked(option);
    return InputMoment{id, inputTime};
}

std::optional<std::vector<WindowInfo>> SimWindowList::copyWindowInfo(WindowListOption option, InputMoment moment) {
    std::lock_guard lock(state_.mutex);
    ++state_.windowListCopies;
    const auto kept = moments_.find(moment.id);
    return kept == moments_.end() ? listLocked(option) : kept->second[std::size_t(option)];
}

bool SimWindowList::awaitManager() {
    std::lock_guard lock(state_.mutex);
    return state_.managerAnswers;
}

std::optional<Rect> SimWindowList::knownFrame(std::int64_t number) {
    std::lock_guard lock(state_.mutex);
    const auto window = state_.windows.find(static_cast<std::uint32_t>(number));
    if (number <= 0 || window == state_.windows.end()) return std::nullopt;
    return window->second.spec.frame;
}

std::optional<std::vector<WindowInfo>> SimWindowList::listLocked(WindowListOption option) const {
    if (!state_.windowListAvailable) return std::nullopt;
    std::vector<WindowInfo> list;
    if (option == WindowListOption::allLayers) list = state_.unmanaged;
    for (std::uint32_t number : state_.frontToBack()) {
        const SimWindow& window = state_.windows.at(number);
        if (window.spec.withdrawn) continue;
        if (option != WindowListOption::all && !window.visible()) continue;
        list.push_back({window.spec.number, window.pid, window.spec.layer, window.spec.frame, window.spec.alpha,
                        window.visible(), window.spec.fullScreen});
    }
    return list;
}

std::optional<WindowManagerFacts> SimWindowList::windowManager() {
    std::lock_guard lock(state_.mutex);
    return state_.windowManager;
}

}  // namespace pivora

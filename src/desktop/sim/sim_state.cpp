// The simulated window manager's rules: stacking, activation, minimising, destruction.
#include "desktop/sim/sim_state.h"

#include <algorithm>

namespace pivora {

SimProcess* SimState::process(std::int32_t pid) {
    const auto found = processes.find(pid);
    return found == processes.end() ? nullptr : &found->second;
}

SimWindow* SimState::window(std::uint32_t number) {
    const auto found = windows.find(number);
    return found == windows.end() ? nullptr : &found->second;
}

SimWindow* SimState::window(const Element& element) {
    if (!element.isWindow()) return nullptr;
    for (auto& [number, candidate] : windows) {
        if (candidate.element() == element) return &candidate;
    }
    return nullptr;
}

std::vector<std::uint32_t> SimState::frontToBack() const {
    std::vector<std::uint32_t> order = stacking;
    // As window managers do, the full-screen window the user works in stays in front of
    // the other windows of its layer.
    const auto rank = [this](std::uint32_t number) {
        const SimWindow& window = windows.at(number);
        return std::pair(window.spec.layer, window.spec.fullScreen && active == number);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&rank](std::uint32_t a, std::uint32_t b) { return rank(a) > rank(b); });
    return order;
}

std::optional<std::uint32_t> SimState::frontWindowOf(std::int32_t pid) const {
    for (std::uint32_t number : frontToBack()) {
        const SimWindow& candidate = windows.at(number);
        if (candidate.pid == pid && candidate.visible()) return number;
    }
    return std::nullopt;
}

void SimState::raise(std::uint32_t number, bool landsSecond) {
    const auto at = std::find(stacking.begin(), stacking.end(), number);
    if (at == stacking.end()) return;
    const std::int64_t layer = windows.at(number).spec.layer;
    const auto frontOfLayer = [&](std::uint32_t other) {
        const SimWindow& w = windows.at(other);
        return w.spec.layer == layer && w.visible();
    };
    if (landsSecond && std::find_if(stacking.begin(), stacking.end(), frontOfLayer) == at) return;
    stacking.erase(at);
    auto to = stacking.begin();
    if (landsSecond) {
        to = std::find_if(stacking.begin(), stacking.end(), frontOfLayer);
        to = to == stacking.end() ? stacking.begin() : to + 1;
    }
    stacking.insert(to, number);
}

void SimState::activate(std::uint32_t number) {
    SimWindow* target = window(number);
    if (!target) return;
    target->spec.minimized = false;
    active = number;
    if (SimProcess* owner = process(target->pid)) owner->lastActive = number;
    raise(number, false);
}

void SimState::setMinimized(SimWindow& target, bool minimized) {
    target.spec.minimized = minimized;
    if (minimized && active == target.spec.number) active.reset();
}

std::vector<SimState::Notification> SimState::destroy(std::uint32_t number) {
    const auto found = windows.find(number);
    if (found == windows.end()) return {};
    const Element element = found->second.element();
    const std::int32_t pid = found->second.pid;
    windows.erase(found);
    std::erase(stacking, number);
    if (active == number) active.reset();
    if (SimProcess* owner = process(pid); owner && owner->lastActive == number) owner->lastActive.reset();
    return takeObservers(element);
}

std::vector<SimState::Notification> SimState::renewElement(SimWindow& target) {
    const Element old = target.element();
    target.handle = nextHandle++;
    return takeObservers(old);
}

std::vector<SimState::Notification> SimState::takeObservers(const Element& element) {
    std::vector<Notification> calls;
    for (auto it = observers.begin(); it != observers.end();) {
        if (it->second.window == element) {
            calls.push_back([callback = std::move(it->second.onDestroyed), element] { callback(element); });
            it = observers.erase(it);
        } else {
            ++it;
        }
    }
    return calls;
}

}  // namespace pivora

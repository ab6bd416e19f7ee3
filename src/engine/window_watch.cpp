// The destroyed watch of the registered windows and the exit watch of their processes.
#include "engine/window_watch.h"

#include <string>
#include <utility>

namespace pivora {

WindowWatch::WindowWatch(Accessibility& accessibility, Workspace& workspace, Log& log, const WorkerSteps& steps,
                         Destroyed onDestroyed)
    : accessibility_(accessibility),
      workspace_(workspace),
      log_(log),
      steps_(steps),
      onDestroyed_(std::move(onDestroyed)) {}

WindowWatch::~WindowWatch() {
    for (const auto& [pid, watches] : observers_) {
        for (const auto& [element, observer] : watches) accessibility_.removeObserver(observer);
    }
}

void WindowWatch::watch(std::int32_t pid, const Element& window) {
    const auto [process, firstOfProcess] = observers_.try_emplace(pid);
    auto& watches = process->second;
    if (firstOfProcess && !workspace_.watchTermination(pid)) {
        log_.write("  warning: exit of pid " + std::to_string(pid) +
                   " cannot be watched; relying on the windows' destroyed notifications");
    }
    if (watches.contains(window)) return;  // watched for another registration already
    const auto observer =
        accessibility_.observeDestroyed(window, [this, post = steps_.poster()](const Element& destroyed) {
            // Reported on a backend thread; the model lives on the worker.
            post([this, destroyed] { reported(destroyed); });
        });
    if (observer == 0) {
        // The window is gone already, as a stale element reports it.
        log_.write("  warning: destroyed-notification not registered (" +
                   std::to_string(static_cast<int>(AXError::invalidElement)) + "); relying on prune");
        return;
    }
    watches.emplace(window, observer);
}

void WindowWatch::unwatch(std::int32_t pid, const Element& window) {
    const auto watches = observers_.find(pid);
    if (watches == observers_.end()) return;
    const auto watch = watches->second.find(window);
    if (watch == watches->second.end()) return;
    accessibility_.removeObserver(watch->second);
    watches->second.erase(watch);
}

void WindowWatch::forgetProcess(std::int32_t pid) {
    const auto watches = observers_.find(pid);
    if (watches == observers_.end()) return;
    for (const auto& [element, observer] : watches->second) accessibility_.removeObserver(observer);
    observers_.erase(watches);
}

void WindowWatch::reported(const Element& window) {
    // A watch reports once; forget it so that the window can be watched again should its
    // element answer again.
    for (auto& [pid, watches] : observers_) watches.erase(window);
    if (onDestroyed_) onDestroyed_(window);
}

}  // namespace pivora

// The press's walk down the window list.
#include "input/preflight.h"

#include <cstdio>

#include "worker/rect.h"

namespace pivora {

namespace {

PreflightWindow entryOf(const WindowInfo& info, const Rect& bounds, const PreflightScene& scene) {
    PreflightWindow window;
    window.pid = static_cast<std::int32_t>(info.ownerPid.value_or(0));
    window.owner = info.ownerPid ? scene.ownerName(window.pid) : "?";
    window.number = info.number;
    window.layer = info.layer.value_or(0);
    window.alpha = info.alpha;
    window.bounds = bounds;
    return window;
}

PreflightOutcome rejected(std::string reason, std::optional<PreflightWindow> by) {
    return {{std::nullopt, std::move(reason)}, std::move(by)};
}

}  // namespace

std::string PreflightWindow::describe(const std::optional<std::string>& bundleID) const {
    char alphaText[32] = "none";
    if (alpha) std::snprintf(alphaText, sizeof alphaText, "%.2f", *alpha);
    return "layer=" + std::to_string(layer) + " bundle=" + bundleID.value_or("unknown") + " alpha=" + alphaText +
           " bounds=" + shortText(bounds);
}

PreflightOutcome preflightDecision(const PreflightScene& scene, Point pointer) {
    if (!scene.list) return rejected("window list unavailable", std::nullopt);
    for (const WindowInfo& info : *scene.list) {
        if (!info.bounds || !info.bounds->contains(pointer)) continue;
        if (info.alpha && *info.alpha <= 0) continue;
        const bool own = info.ownerPid == scene.ownPid;
        if (own && info.number && scene.decorative.contains(*info.number)) continue;
        PreflightWindow entry = entryOf(info, *info.bounds, scene);
        if (own) return rejected("Pivora's own window", std::move(entry));
        if (entry.layer != WindowLayer::normal) {
            std::string reason = "non-normal layer " + std::to_string(entry.layer) + " (" + entry.owner + ")";
            return rejected(std::move(reason), std::move(entry));
        }
        if (!entry.number) return rejected("no window number", std::move(entry));
        return {{Preflight::Window{entry.pid, entry.owner, *entry.number, entry.bounds}, ""}, std::nullopt};
    }
    return rejected("no window under pointer", std::nullopt);
}

}  // namespace pivora

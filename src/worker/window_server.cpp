// The window list filtered to other applications' normal windows, and their log text.
#include "worker/window_server.h"

#include <limits>

#include "worker/application_name.h"
#include "worker/rect.h"

namespace pivora {

namespace {

constexpr double minimumSide = 60;

bool fitsPid(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The entry as a CGWin, or nothing at its first failed test, in this order: normal layer,
// number, owner (not ourselves), bounds of at least 60 x 60, not fully transparent.
std::optional<CGWin> accepted(const WindowInfo& info, std::int32_t ownPid) {
    if (info.layer != WindowLayer::normal) return std::nullopt;
    if (!info.number) return std::nullopt;
    if (!info.ownerPid || !fitsPid(*info.ownerPid) || *info.ownerPid == ownPid) return std::nullopt;
    if (!info.bounds || !(info.bounds->width >= minimumSide) || !(info.bounds->height >= minimumSide))
        return std::nullopt;
    if (info.alpha && *info.alpha <= 0) return std::nullopt;
    return CGWin{*info.number, static_cast<std::int32_t>(*info.ownerPid), *info.bounds, info.fullScreen};
}

}  // namespace

std::vector<CGWin> WindowServer::onScreen() const {
    std::vector<CGWin> windows;
    const auto list = windowList_.copyWindowInfo(WindowListOption::onScreenOnly);
    if (!list) return windows;
    const std::int32_t ownPid = processes_.ownPid();
    for (const WindowInfo& info : *list) {
        if (auto window = accepted(info, ownPid)) windows.push_back(*window);
    }
    return windows;
}

std::string WindowServer::describe(const std::optional<CGWin>& window) const {
    if (!window) return "none";
    return applicationName(processes_, window->pid) + "#" + std::to_string(window->number) + shortText(window->bounds);
}

}  // namespace pivora

// The hit test at a drag's press: which window-server window lies under the pointer, and
// whether a drag of it may register it. Pure; the drag registrar reads the list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/geometry.h"
#include "desktop/window_list.h"

namespace pivora {

// One window-server entry met at the press.
struct PreflightWindow {
    std::int32_t pid = 0;  // 0 when the list names no owner
    std::string owner;     // "?" when unknown
    std::optional<std::int64_t> number;
    std::int64_t layer = 0;
    std::optional<double> alpha;
    Rect bounds;

    // "layer=<layer> bundle=<bundle> alpha=<alpha> bounds=(<x>,<y> <w>x<h>)".
    std::string describe(const std::optional<std::string>& bundleID) const;

    friend bool operator==(const PreflightWindow&, const PreflightWindow&) = default;
};

struct Preflight {
    // A drag of this window is followed; without it, `reason` says why not.
    struct Window {
        std::int32_t pid = 0;
        std::string owner;
        std::int64_t number = 0;
        Rect frame;
        friend bool operator==(const Window&, const Window&) = default;
    };
    std::optional<Window> window;
    std::string reason;

    friend bool operator==(const Preflight&, const Preflight&) = default;
};

struct PreflightOutcome {
    Preflight result;
    std::optional<PreflightWindow> rejectedBy;

    friend bool operator==(const PreflightOutcome&, const PreflightOutcome&) = default;
};

struct PreflightScene {
    std::optional<std::vector<WindowInfo>> list;  // WindowListOption::allLayers
    std::int32_t ownPid = 0;
    std::unordered_set<std::int64_t> decorative;  // our click-through panels
    std::function<std::string(std::int32_t pid)> ownerName;
};

// Walks the list front to back: our click-through panels and fully transparent windows are
// seen through; our other windows, docks, panels, menus, tooltips and other windows off the
// normal layer refuse the drag; the first normal window is the result. The desktop window
// is not in the list, so over it there is "no window under pointer".
PreflightOutcome preflightDecision(const PreflightScene& scene, Point pointer);

}  // namespace pivora

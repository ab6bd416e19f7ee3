// One window of an application as the accessibility layer lists it, read now.
#pragma once

#include <optional>
#include <string>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "worker/ax.h"

namespace pivora {

struct AXWindowFact {
    Element element;
    std::optional<Rect> frame;  // nothing when its position or size cannot be read
    bool isStandard = false;    // a window that may be registered (AX::rejectReason gives none)
    // A standard window that is only minimised now (or on another workspace, which window
    // managers mark alike): still the same window, kept registered while it is away.
    bool isMinimized = false;
    // A standard window that is full screen now: it may be registered again once it is back,
    // so it is not given up for good.
    bool isFullScreen = false;

    // The facts of `window`, read now.
    static AXWindowFact read(const AX& ax, const Element& window) {
        const std::optional<std::string> reason = ax.rejectReason(window);
        // The two reasons that pass with time; every other one is about its role or subrole.
        return {window, ax.frame(window), !reason, reason == "minimized", reason == "fullscreen window excluded"};
    }

    friend bool operator==(const AXWindowFact&, const AXWindowFact&) = default;
};

}  // namespace pivora

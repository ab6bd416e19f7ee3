// The connected displays: RandR 1.5 monitors, their outputs' EDID, and the work area; the
// root screen when the server reports no monitor.
#pragma once

#include <optional>
#include <vector>

#include "desktop/displays.h"
#include "desktop/x11/x11_connection.h"

namespace pivora {

class X11Displays final : public Displays {
public:
    explicit X11Displays(X11Connection& connection);

    // Active monitors in the server's order. Without RandR 1.5, or with every output off,
    // the root screen is the one display; empty only when not even that can be read.
    std::vector<DisplayFacts> connectedDisplays() override;

private:
    std::vector<DisplayFacts> monitors(const Rect& desktopArea);
    std::optional<DisplayFacts> rootScreen(const Rect& desktopArea);
    Rect workArea();

    X11Connection& connection_;
    bool monitorsSupported_ = false;
};

}  // namespace pivora

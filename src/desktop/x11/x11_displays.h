// The connected displays: RandR 1.5 monitors, their outputs' EDID, and the work area.
#pragma once

#include "desktop/displays.h"
#include "desktop/x11/x11_connection.h"

namespace pivora {

class X11Displays final : public Displays {
public:
    explicit X11Displays(X11Connection& connection);

    // Active monitors in the server's order; empty without RandR 1.5.
    std::vector<DisplayFacts> connectedDisplays() override;

private:
    Rect workArea();

    X11Connection& connection_;
    bool monitorsSupported_ = false;
};

}  // namespace pivora

// The connected displays: RandR 1.5 monitors, their outputs' EDID, and the work area; the
// root screen when the server reports no monitor. RandR's notifications and the work area's
// PropertyNotify tell when to read them again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/displays.h"
#include "desktop/handler_slot.h"
#include "desktop/x11/connection/x11_connection.h"

namespace pivora {

class X11Displays final : public Displays {
public:
    // Selects RandR's notifications on root; made before the connection's events start.
    explicit X11Displays(X11Connection& connection);

    // Active monitors in the server's order. Without RandR 1.5, or with every output off,
    // the root screen is the one display; empty only when not even that can be read.
    std::vector<DisplayFacts> connectedDisplays() override;
    void setChangedHandler(std::function<void()> handler) override { changed_.set(std::move(handler)); }

private:
    void handle(const xcb_generic_event_t& event);

    std::vector<DisplayFacts> monitors(const Rect& desktopArea);
    std::optional<DisplayFacts> rootScreen(const Rect& desktopArea);
    Rect workArea();

    X11Connection& connection_;
    bool monitorsSupported_ = false;
    std::uint8_t randrEventBase_ = 0;  // 0: no RandR, no notifications
    HandlerSlot<> changed_;
    bool reportPending_ = false;  // event thread only
};

}  // namespace pivora

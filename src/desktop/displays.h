// The connected displays as the display server reports them (RandR monitors on X11).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

struct DisplayFacts {
    std::string monitorName;  // the monitor's own name, may be empty
    std::string outputName;   // the first output's name ("HDMI-1"), may be empty
    std::string productName;  // EDID product name, may be empty
    std::optional<std::uint16_t> edidVendor;
    std::optional<std::uint16_t> edidModel;
    std::optional<std::uint32_t> edidSerial;
    std::uint32_t number = 0;  // stable for this connection (the monitor's name atom on X11)
    Rect frame;                // global coordinates
    Rect workArea;             // the part not covered by panels and docks
    Size pixelSize;
    bool primary = false;
    // Where these facts come from, for the log ("RandR 1.5 monitors"); may be empty.
    std::string source;
};

class Displays {
public:
    Displays() = default;
    Displays(const Displays&) = delete;
    Displays& operator=(const Displays&) = delete;
    virtual ~Displays() = default;

    // In the server's order; empty when none can be read.
    virtual std::vector<DisplayFacts> connectedDisplays() = 0;

    // The handler runs, on a backend thread, after the server reports that the displays may
    // have changed (a monitor added, removed, moved or resized, an output switched on or off,
    // a panel that changed the work area); a burst of such news is reported once. Post from
    // it to your own thread and read connectedDisplays() there. Replaces the previous
    // handler; nullptr removes it. A list that changes only when told ignores it.
    virtual void setChangedHandler(std::function<void()> /*handler*/) {}
};

}  // namespace pivora

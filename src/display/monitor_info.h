// One connected display as the rest of the system sees it: a stable identifier, a name
// for the user, its sizes, whether it is the main display and the area its slots share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/displays.h"
#include "desktop/geometry.h"
#include "display/display_warnings.h"

namespace pivora {

struct MonitorInfo {
    // "display-<vendor>-<model>-<serial>" (EDID, decimal) when all three are known, else
    // "display-<monitor name>", else "display-<output name>", else "display-unnamed-<position>".
    // A repeated identifier gets "#2", "#3", ... in the order of the output names, so a
    // change of the primary display leaves it alone. The settings key every per-display
    // value by it, so it must survive reconnections and restarts.
    std::string id;
    std::uint32_t displayID = 0;  // the server's number for it, valid for this connection
    std::string name;             // for the user; never empty
    Size size;                    // of its frame, in global coordinates
    Size pixelSize;
    bool isMain = false;  // the primary output, else the first display
    // Where its slots go: the work area on this display (the whole frame when the work area
    // misses it); none for a display without area.
    std::optional<Rect> visibleFrame;

    // The name, a blank and the size in points, each value truncated: "Alpha 1512×982".
    std::string label() const;

    // The connected displays, the main display first, the others in the server's order.
    // Where their facts come from and what is odd about them go to `warnings`.
    static std::vector<MonitorInfo> connected(Displays& displays, DisplayWarnings& warnings);
    // The same from facts read already, for a caller that needs them too.
    static std::vector<MonitorInfo> connected(std::vector<DisplayFacts> facts, DisplayWarnings& warnings);

    friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

}  // namespace pivora

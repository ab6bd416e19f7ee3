// The display flash: when the keyboard shortcuts move to another display, an amber frame
// with a soft inner glow lights up along that display's edges and fades in about a quarter
// of a second. One panel per display, created at its first flash and reused. Main thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <QColor>

#include "desktop/geometry.h"

namespace pivora {

class OverlayPanel;

class MonitorFlash {
public:
    // Also the display palette's selected tile.
    static constexpr QColor amber{214, 163, 74};

    MonitorFlash();
    MonitorFlash(const MonitorFlash&) = delete;
    MonitorFlash& operator=(const MonitorFlash&) = delete;
    ~MonitorFlash();

    // Flashes `frame`, the display's whole frame in global coordinates, which the caller
    // also writes in its log line. A newer flash of the same display restarts the fade and
    // keeps the panel up until its own fade ends (at the latest 0.6 s after it).
    void flash(const std::string& display, const Rect& frame);

private:
    std::unordered_map<std::string, std::unique_ptr<OverlayPanel>> panels_;
};

}  // namespace pivora

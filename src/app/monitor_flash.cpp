// The amber frame that marks the display the keyboard shortcuts act on.
#include "app/monitor_flash.h"

#include "app/compositor.h"
#include "app/overlay_geometry.h"
#include "app/overlay_panel.h"

namespace pivora {
namespace {

// A 5-point square border over a 3-point band whose glow spreads inwards.
const OverlayLook look{.colour = MonitorFlash::amber,
                       .borderWidth = 5,
                       .cornerRadius = 0,
                       .glowInset = 3,
                       .glowCornerRadius = 0,
                       .glowOpacity = 0.28,
                       .glowRadius = 12};

// Full strength for the first 30 % of 0.26 s, then an ease-out to nothing.
const OverlayTiming timing{.fadeMs = 260, .holdFraction = 0.3, .deadlineMs = 600};

}  // namespace

MonitorFlash::MonitorFlash() = default;
MonitorFlash::~MonitorFlash() = default;

void MonitorFlash::flash(const std::string& display, const Rect& frame) {
    std::unique_ptr<OverlayPanel>& panel = panels_[display];
    if (!panel) panel = std::make_unique<OverlayPanel>(QStringLiteral("monitorFlashPanel"), look, timing);
    panel->flash(qtGeometry(frame), compositorRunning());
}

}  // namespace pivora

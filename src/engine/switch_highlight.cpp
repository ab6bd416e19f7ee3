// The accent-coloured flash of a switched slot.
#include "engine/switch_highlight.h"

#include "app/compositor.h"
#include "app/overlay_geometry.h"
#include "app/overlay_panel.h"
#include "settings-window/palette.h"

namespace pivora {
namespace {

// A 6-point border rounded by 8 points over a 3-point band whose glow spreads inwards.
const OverlayLook look{.colour = Palette::accent,
                       .borderWidth = 6,
                       .cornerRadius = 8,
                       .glowInset = 3,
                       .glowCornerRadius = 6,
                       .glowOpacity = 0.3,
                       .glowRadius = 11};

const OverlayTiming timing{.fadeMs = 120, .holdFraction = 0, .deadlineMs = 400};

}  // namespace

SwitchHighlight::SwitchHighlight() = default;
SwitchHighlight::~SwitchHighlight() = default;

void SwitchHighlight::flash(const SlotKey& side, const Rect& slotFrame) {
    std::unique_ptr<OverlayPanel>& panel = panels_[side];
    if (!panel) panel = std::make_unique<OverlayPanel>(QStringLiteral("switchHighlightPanel"), look, timing);
    // A point inside the slot on every side, so neighbouring highlights do not touch.
    panel->flash(qtGeometry(slotFrame).adjusted(1, 1, -1, -1), compositorRunning());
}

}  // namespace pivora

// The accent-coloured flash of a switched slot.
#include "overlay/switch_highlight.h"

#include "overlay/palette.h"

namespace pivora {

const OverlayStyle& switchHighlightStyle() {
    // A 6-point border rounded by 8 points over a 3-point band whose glow spreads inwards; a
    // point inside the slot on every side, so neighbouring highlights do not touch.
    static const OverlayStyle style{.objectName = QStringLiteral("switchHighlightPanel"),
                                    .look = {.colour = Palette::accent,
                                             .borderWidth = 6,
                                             .cornerRadius = 8,
                                             .glowInset = 3,
                                             .glowCornerRadius = 6,
                                             .glowOpacity = 0.3,
                                             .glowRadius = 11},
                                    .timing = {.fadeMs = 120, .holdFraction = 0, .deadlineMs = 400},
                                    .inset = 1};
    return style;
}

}  // namespace pivora

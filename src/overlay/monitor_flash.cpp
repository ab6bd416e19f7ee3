// The amber frame that marks the display the keyboard shortcuts act on.
#include "overlay/monitor_flash.h"

#include "overlay/palette.h"

namespace pivora {

const OverlayStyle& monitorFlashStyle() {
    // A 5-point square border over a 3-point band whose glow spreads inwards; full strength
    // for the first 30 % of 0.26 s, then an ease-out to nothing.
    static const OverlayStyle style{.objectName = QStringLiteral("monitorFlashPanel"),
                                    .look = {.colour = Palette::amber,
                                             .borderWidth = 5,
                                             .cornerRadius = 0,
                                             .glowInset = 3,
                                             .glowCornerRadius = 0,
                                             .glowOpacity = 0.28,
                                             .glowRadius = 12},
                                    .timing = {.fadeMs = 260, .holdFraction = 0.3, .deadlineMs = 600}};
    return style;
}

}  // namespace pivora

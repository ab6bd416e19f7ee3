// Where the slot cards of a layout go in the settings window's slot area: arranged like the
// layout's cells, 320 high, in the width offered. Plain geometry.
#pragma once

#include <vector>

#include "desktop/geometry.h"
#include "display/layout_preset.h"
#include "settings-window/slot_card.h"

namespace pivora {

struct SlotAreaLayout {
    static constexpr double height = 320;
    static constexpr double acrossSpacing = 12;
    static constexpr double downSpacing = 10;

    struct Card {
        Rect frame;  // in the area, y = 0 at its top
        SlotCard::Style style;
    };

    // One card per cell of `preset`, in slot order.
    static std::vector<Card> cards(LayoutPreset preset, double width);
};

}  // namespace pivora

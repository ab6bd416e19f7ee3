// The "LAYOUT:" log line written when the displays or a display's layout changed the
// visible slot frames.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

struct LayoutLineSlot {
    std::string displayName;
    std::string layout;  // the layout's case name
    Rect frame;
};

struct HiddenSlotCount {
    std::string name;  // the slot's log name
    std::size_t windows = 0;
};

// "LAYOUT: [\"<display>=<layout>\", ...] (<n> slots) frames=[\"(x,y wxh)\", ...]", each
// display name listed once however many slots it has; then " | kept hidden: " and the
// "<slot>×<count>" texts when slots that hold windows are not visible.
std::string layoutLine(const std::vector<LayoutLineSlot>& slots, const std::vector<HiddenSlotCount>& hidden);

}  // namespace pivora

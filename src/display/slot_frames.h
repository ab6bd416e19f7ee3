// The rectangle of every visible slot, in display order and, within a display, slot order.
// Built by the display registry and handed by value to the engine, the event tap and the
// drag registrar.
#pragma once

#include <optional>
#include <vector>

#include "desktop/geometry.h"
#include "display/slot_key.h"

namespace pivora {

struct SlotFrames {
    struct Item {
        SlotKey key;
        Rect rect;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;

    bool has(const SlotKey& key) const;

    // The rectangle of the first item with this key; the zero rectangle when none has it.
    Rect operator[](const SlotKey& key) const;

    // The key of the first rectangle containing the point. Left and top edges belong to a
    // rectangle, right and bottom edges to its neighbour.
    std::optional<SlotKey> keyAt(Point point) const;

    friend bool operator==(const SlotFrames&, const SlotFrames&) = default;
};

}  // namespace pivora

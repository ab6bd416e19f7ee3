// Lookups in the list of visible slot rectangles.
#include "display/slot_frames.h"

#include <algorithm>

namespace pivora {

bool SlotFrames::has(const SlotKey& key) const {
    return std::ranges::any_of(items, [&](const Item& item) { return item.key == key; });
}

// A zero rectangle can't be told apart from a stored one, so ask has() when absence matters.
Rect SlotFrames::operator[](const SlotKey& key) const {
    const auto it = std::ranges::find(items, key, &Item::key);
    return it == items.end() ? Rect{} : it->rect;
}

// Where rectangles of two displays overlap, the earlier item wins, which makes the order of
// `items` significant.
std::optional<SlotKey> SlotFrames::keyAt(Point point) const {
    const auto it = std::ranges::find_if(items, [&](const Item& item) { return item.rect.contains(point); });
    if (it == items.end()) return std::nullopt;
    return it->key;
}

}  // namespace pivora

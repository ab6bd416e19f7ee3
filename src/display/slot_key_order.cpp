// Sort positions of displays and the resulting order of slot keys.
#include "display/slot_key_order.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace pivora {

SlotKeyOrder::SlotKeyOrder(std::vector<std::string> activeIDs) : activeIDs_(std::move(activeIDs)) {}

int SlotKeyOrder::position(std::string_view display) const {
    const auto it = std::ranges::find(activeIDs_, display);
    if (it != activeIDs_.end()) return static_cast<int>(it - activeIDs_.begin());
    // With 2 active displays and a remainder of 7 the position is 9. The remainder is never
    // negative, so no inactive display sorts before an active one.
    return static_cast<int>(activeIDs_.size() + std::hash<std::string_view>{}(display) % 1000);
}

bool SlotKeyOrder::operator()(const SlotKey& a, const SlotKey& b) const {
    const int pa = position(a.display);
    const int pb = position(b.display);
    if (pa != pb) return pa < pb;
    // Two inactive identifiers can share a remainder; without this step their slots would
    // interleave.
    if (a.display != b.display) return a.display < b.display;
    return a.slot < b.slot;
}

}  // namespace pivora

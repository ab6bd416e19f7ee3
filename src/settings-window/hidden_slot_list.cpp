// The hidden-slot list's rules.
#include "settings-window/hidden_slot_list.h"

#include <algorithm>
#include <unordered_set>

#include "display/display_registry.h"

namespace pivora::HiddenSlotList {
namespace {

bool contains(const auto& range, const auto& value) { return std::ranges::find(range, value) != range.end(); }

}  // namespace

std::vector<SlotKey> hidden(const SlotSnapshot& snapshot, const DisplayRegistry& displays,
                            const EditedDisplay& edited) {
    if (edited.preview) return {};
    const std::vector<SlotKey> visible = displays.activeKeys();
    const std::vector<std::string> activeIDs = displays.activeIDs();
    const bool listsInactiveDisplays = !edited.monitor || edited.monitor->isMain;
    std::vector<SlotKey> keys;
    for (const auto& [key, items] : snapshot.slots) {
        if (items.empty() || contains(visible, key)) continue;
        if (key.display == edited.id || (listsInactiveDisplays && !contains(activeIDs, key.display))) {
            keys.push_back(key);
        }
    }
    std::ranges::sort(keys, displays.keyOrder());
    return keys;
}

std::vector<SlotKey> targets(const std::vector<SlotKey>& hidden, const DisplayRegistry& displays,
                             const EditedDisplay& edited) {
    const std::size_t cells = edited.layout.cellCount();
    std::vector<SlotKey> keys;
    for (const SlotID slot : SlotID::storage) {
        if (static_cast<std::size_t>(slot.rawValue) >= cells) keys.push_back({edited.id, slot});
    }
    std::unordered_set<SlotKey> seen(keys.begin(), keys.end());
    for (const SlotKey& key : hidden) {
        if (seen.insert(key).second) keys.push_back(key);
    }
    std::ranges::sort(keys, displays.keyOrder());
    return keys;
}

std::string groupName(const SlotKey& slot, const DisplayRegistry& displays) {
    const std::string number = std::to_string(slot.slot.rawValue + 1);
    if (contains(displays.activeIDs(), slot.display)) return "スロット" + number;
    return displays.state().displayLabel(slot.display) + " " + number;
}

double maxListHeight(double reservedHeight, double areaHeight) {
    return std::max(reservedHeight - areaHeight - 16 - 52, 84.0);
}

double listHeight(double contentHeight, double maxHeight) { return std::min(std::max(contentHeight, 24.0), maxHeight); }

}  // namespace pivora::HiddenSlotList

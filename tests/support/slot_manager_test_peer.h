// Test access to the slot manager's model. Registration belongs to other parts of the
// engine; these tests only need entries to exist, so the peer appends and watches them
// the way a registration leaves them. Worker thread only, like the manager.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/slot_manager.h"

namespace pivora {

class SlotManagerTestPeer {
public:
    using EntryPtr = std::shared_ptr<SlotManager::Entry>;

    // Appends an entry for the window to the slot and watches it for destruction; the
    // slot's shown index is left as it is.
    static EntryPtr append(SlotManager& manager, const SlotKey& key, const Element& element, std::int32_t pid,
                           const std::string& appName, const std::string& title) {
        auto entry = std::make_shared<SlotManager::Entry>(element, pid, appName, title);
        auto list = manager.slots_[key];
        list.push_back(entry);
        manager.slots_.set(key, std::move(list));
        manager.observe(*entry);
        return entry;
    }

    static std::vector<EntryPtr> entries(const SlotManager& manager, const SlotKey& key) { return manager.slots_[key]; }
    static std::int64_t current(const SlotManager& manager, const SlotKey& key) { return manager.current_[key]; }
    static void setCurrent(SlotManager& manager, const SlotKey& key, std::int64_t index) {
        manager.current_.set(key, index);
    }
    static void markUndetermined(SlotManager& manager, const SlotKey& key) { manager.unknownCurrent_.insert(key); }
    static void setUnrestoredCounts(SlotManager& manager, std::unordered_map<SlotKey, int> counts) {
        manager.unrestoredCounts_ = std::move(counts);
    }

    static void removeEntry(SlotManager& manager, const SlotKey& key, std::size_t index) {
        manager.removeEntry(key, index);
    }
    static void publish(SlotManager& manager) { manager.publish(); }
};

}  // namespace pivora

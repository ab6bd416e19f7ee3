// The slot manager's publish: the "MODEL " line and the snapshot for the main thread.
#include "engine/slot_manager.h"

#include <unordered_set>

#include "engine/model_line.h"

namespace pivora {

void SlotManager::publish() {
    logModel();

    SlotSnapshot snapshot;
    for (const SlotKey& key : allKeys()) {
        const bool undetermined = unknownCurrent_.contains(key);
        const std::int64_t shown = current_[key];
        std::vector<SlotSnapshot::Item> items;
        std::int64_t position = 0;
        for (const auto& entry : slots_[key]) {
            // The reader registers the title with the redactor; an unreadable title is kept.
            if (auto title = ax_.string(entry->element, "AXTitle")) entry->title = std::move(*title);
            items.push_back(
                {entry->id, entry->label(), !undetermined && position == shown, entry->warning, entry->persistWarning});
            ++position;
        }
        snapshot.slots.emplace(key, std::move(items));
    }
    snapshot.unrestored = unrestoredCounts_;

    // The hook as it is now: one installed after this point gets the next snapshot.
    postToMain_([hook = onSnapshot, snapshot = std::move(snapshot)] {
        if (hook) hook(snapshot);
    });
}

void SlotManager::logModel() {
    const std::vector<SlotKey> active = displays_.activeKeys();
    const std::unordered_set<SlotKey> activeSet(active.begin(), active.end());
    std::vector<Element> elements;
    std::vector<ModelLineSlot> slots;
    for (const SlotKey& key : allKeys()) {
        // The mark stands at the stored index also while the shown window is undetermined.
        ModelLineSlot slot{displays_.name(key), activeSet.contains(key), {}, current_[key]};
        for (const auto& entry : slots_[key]) {
            elements.push_back(entry->element);
            slot.appNames.push_back(entry->appName);
        }
        slots.push_back(std::move(slot));
    }
    log_.write(modelLine(slots, duplicatePairs(elements)));
}

}  // namespace pivora

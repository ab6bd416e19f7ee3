// The user's membership edits: unregistering windows and moving registrations between
// slots, visible or hidden; and finding a registration, which registering shares.
#include <algorithm>

#include "engine/slot_manager.h"

namespace pivora {

std::optional<SlotManager::EntryPosition> SlotManager::find(const Uuid& id) const {
    for (const SlotKey& key : allKeys()) {
        const EntryList& list = slots_[key];
        const auto at = std::find_if(list.begin(), list.end(), [&id](const auto& entry) { return entry->id == id; });
        if (at != list.end()) return EntryPosition{key, static_cast<std::size_t>(at - list.begin())};
    }
    return std::nullopt;
}

std::optional<SlotManager::EntryPosition> SlotManager::find(const Element& window) const {
    for (const SlotKey& key : allKeys()) {
        const EntryList& list = slots_[key];
        const auto at =
            std::find_if(list.begin(), list.end(), [&window](const auto& entry) { return entry->element == window; });
        if (at != list.end()) return EntryPosition{key, static_cast<std::size_t>(at - list.begin())};
    }
    return std::nullopt;
}

std::size_t SlotManager::emptySlot(const SlotKey& side) {
    std::size_t removed = 0;
    for (; !slots_[side].empty(); ++removed) removeEntry(side, 0);
    return removed;
}

void SlotManager::remove(const Uuid& id) {
    ++generation_;
    if (const auto position = find(id)) {
        log_.write("UNREGISTER " + displays_.name(position->key) + ": " + entryAt(*position)->label());
        removeEntry(position->key, position->index);
    }
    // The request came from a snapshot; an answer is owed even when that was stale.
    publish();
}

void SlotManager::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames) {
    const auto position = find(id);
    if (!position) return;
    const std::shared_ptr<Entry> entry = entryAt(*position);
    registerWindow(entry->element, entry->pid, entry->appName, to, frames, "settings move",
                   {std::nullopt, "moved between slots"});
}

void SlotManager::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position) {
    const auto found = find(id);
    if (!found) return;
    const Element window = entryAt(*found)->element;
    move(id, to, frames);

    // A refused move left the window where it was: then the target's last entry is
    // another window and nothing is reordered.
    const EntryList& list = slots_[to];
    const auto count = static_cast<std::int64_t>(list.size());
    if (count < 2 || position >= count - 1 || list.back()->element != window) return;
    reorder(to, {static_cast<std::size_t>(count - 1)}, static_cast<std::size_t>(std::max<std::int64_t>(position, 0)));
}

void SlotManager::relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position) {
    const std::vector<SlotKey> visible = displays_.activeKeys();
    if (std::find(visible.begin(), visible.end(), to) != visible.end()) {
        log_.write("RELOCATE: " + displays_.name(to) + " is a visible slot — use move");
        return;
    }
    const auto found = find(id);
    if (!found) return;
    ++generation_;
    const std::shared_ptr<Entry> entry = entryAt(*found);
    removeEntry(found->key, found->index);

    EntryList list = slots_[to];
    const auto count = static_cast<std::int64_t>(list.size());
    const std::int64_t at = std::clamp<std::int64_t>(position.value_or(count), 0, count);
    list.insert(list.begin() + at, entry);
    // The slot keeps showing the same window.
    const std::int64_t shown = current_[to];
    current_.set(to, list.size() == 1 ? 0 : (shown < at ? shown : shown + 1));
    slots_.set(to, std::move(list));
    observe(*entry);

    log_.write("RELOCATE " + displays_.name(found->key) + " → " + displays_.name(to) + " [" + std::to_string(at + 1) +
               "] (membership only, window untouched): " + entry->label());
    publish();
}

void SlotManager::unregisterAll(const std::string& display) {
    ++generation_;
    std::size_t removed = 0;
    for (const SlotKey& key : allKeys()) {
        if (key.display == display) removed += emptySlot(key);
    }
    log_.write("UNREGISTER ALL (display " + displays_.state().displayLabel(display) + "): " + std::to_string(removed) +
               " window(s)");
    publish();
}

void SlotManager::clearAll() {
    ++generation_;
    for (const SlotKey& key : allKeys()) emptySlot(key);
    log_.write("CLEAR ALL");
    publish();
}

}  // namespace pivora

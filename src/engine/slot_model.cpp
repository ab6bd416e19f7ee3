// The slot engine's model: its list primitives, its read-only lists, the publish and the
// user's membership edits.
#include "engine/slot_model.h"

#include <algorithm>
#include <utility>

#include "engine/model_line.h"
#include "engine/quoted_text.h"

namespace pivora {

SlotModel::SlotModel(const DisplayRegistry& displays, Accessibility& accessibility, Log& log, LogRedactor& redactor,
                     WindowWatch& watch, PostToMain postToMain)
    : displays_(displays),
      log_(log),
      redactor_(redactor),
      ax_(accessibility, redactor),
      watch_(watch),
      postToMain_(std::move(postToMain)) {}

std::optional<SlotModel::Position> SlotModel::find(const Uuid& id) const {
    for (const SlotKey& key : allKeys()) {
        const EntryList& list = slots_[key];
        const auto at = std::find_if(list.begin(), list.end(), [&id](const auto& entry) { return entry->id == id; });
        if (at != list.end()) return Position{key, static_cast<std::size_t>(at - list.begin())};
    }
    return std::nullopt;
}

std::optional<SlotModel::Position> SlotModel::find(const Element& window) const {
    for (const SlotKey& key : allKeys()) {
        const EntryList& list = slots_[key];
        const auto at =
            std::find_if(list.begin(), list.end(), [&window](const auto& entry) { return entry->element == window; });
        if (at != list.end()) return Position{key, static_cast<std::size_t>(at - list.begin())};
    }
    return std::nullopt;
}

std::vector<SlotModel::RegisteredProof> SlotModel::registeredProofs() const {
    std::vector<RegisteredProof> proofs;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) proofs.push_back({entry->element, entry->proof});
    }
    return proofs;
}

std::vector<SlotModel::RegisteredWindow> SlotModel::registeredWindows() const {
    std::vector<RegisteredWindow> windows;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) windows.push_back({entry->pid, entry->element});
    }
    return windows;
}

std::vector<SlotModel::UnregisterCandidate> SlotModel::registrationsForUnregister() const {
    std::vector<UnregisterCandidate> candidates;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) {
            std::optional<std::uint32_t> proofWindow;
            if (entry->proof) proofWindow = entry->proof->windowID;
            candidates.push_back({entry->id, entry->pid, entry->element, proofWindow});
        }
    }
    return candidates;
}

void SlotModel::insert(const SlotKey& key, std::size_t index, const EntryPtr& entry) {
    EntryList list = slots_[key];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), entry);
    slots_.set(key, std::move(list));
    watch_.watch(entry->pid, entry->element);
}

void SlotModel::removeEntry(const SlotKey& key, std::size_t index) {
    EntryList list = slots_[key];
    if (index >= list.size()) return;
    const EntryPtr entry = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    slots_.set(key, list);
    watch_.unwatch(entry->pid, entry->element);

    std::int64_t shown = current_[key];
    if (static_cast<std::int64_t>(index) < shown) --shown;
    const auto last = static_cast<std::int64_t>(list.size()) - 1;
    current_.set(key, list.empty() ? 0 : std::clamp<std::int64_t>(shown, 0, last));
}

std::size_t SlotModel::emptySlot(const SlotKey& key) {
    std::size_t removed = 0;
    for (; !slots_[key].empty(); ++removed) removeEntry(key, 0);
    return removed;
}

void SlotModel::publish() {
    logModel();

    SlotSnapshot snapshot;
    for (const SlotKey& key : allKeys()) {
        const bool undetermined = unknownCurrent_.contains(key);
        const std::int64_t shown = current_[key];
        std::vector<SlotSnapshot::Item> items;
        std::int64_t position = 0;
        for (const auto& entry : slots_[key]) {
            // The reader registers the title with the redactor; an unreadable title is kept.
            if (auto title = ax_.string(entry->element, Attribute::title)) entry->title = std::move(*title);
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

void SlotModel::logModel() {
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

void SlotModel::reorder(const SlotKey& slotKey, const std::set<std::size_t>& offsets, std::size_t destination) {
    const EntryList& list = slots_[slotKey];
    std::vector<std::size_t> moving;
    for (const std::size_t offset : offsets) {
        if (offset < list.size()) moving.push_back(offset);
    }
    if (moving.empty()) return;

    const std::int64_t shownIndex = current_[slotKey];
    const EntryPtr shown =
        shownIndex >= 0 && shownIndex < static_cast<std::int64_t>(list.size()) ? list[shownIndex] : nullptr;

    EntryList moved;
    EntryList remaining;
    std::size_t movingBelowDestination = 0;
    for (std::size_t i = 0, next = 0; i < list.size(); ++i) {
        if (next < moving.size() && moving[next] == i) {
            moved.push_back(list[i]);
            if (i < destination) ++movingBelowDestination;
            ++next;
        } else {
            remaining.push_back(list[i]);
        }
    }
    const std::size_t insertAt = std::min(destination - movingBelowDestination, remaining.size());
    remaining.insert(remaining.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());

    if (shown) {
        const auto at = std::find(remaining.begin(), remaining.end(), shown);
        current_.set(slotKey, at - remaining.begin());
    }
    std::string labels;
    for (const auto& entry : remaining) {
        if (!labels.empty()) labels += ", ";
        // The quoted form escapes some titles; the redactor has to know that form too to
        // mask it behind " — ".
        const std::string quotedTitle = quotedTextBody(entry->title);
        if (quotedTitle != entry->title) redactor_.remember(quotedTitle);
        labels += quotedText(entry->label());
    }
    slots_.set(slotKey, std::move(remaining));
    log_.write("REORDER " + displays_.name(slotKey) + ": [" + labels + "]");
    publish();
}

void SlotModel::remove(const Uuid& id) {
    ++generation_;
    if (const auto position = find(id)) {
        log_.write("UNREGISTER " + displays_.name(position->key) + ": " + entryAt(*position)->label());
        removeEntry(position->key, position->index);
    }
    // The request came from a snapshot; an answer is owed even when that was stale.
    publish();
}

void SlotModel::relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position) {
    const std::vector<SlotKey> visible = displays_.activeKeys();
    if (std::find(visible.begin(), visible.end(), to) != visible.end()) {
        log_.write("RELOCATE: " + displays_.name(to) + " is a visible slot — use move");
        return;
    }
    const auto found = find(id);
    if (!found) return;
    ++generation_;
    const EntryPtr entry = entryAt(*found);
    removeEntry(found->key, found->index);

    const auto count = static_cast<std::int64_t>(slots_[to].size());
    const std::int64_t at = std::clamp<std::int64_t>(position.value_or(count), 0, count);
    // The slot keeps showing the same window.
    const std::int64_t shown = current_[to];
    insert(to, static_cast<std::size_t>(at), entry);
    current_.set(to, count == 0 ? 0 : (shown < at ? shown : shown + 1));

    log_.write("RELOCATE " + displays_.name(found->key) + " → " + displays_.name(to) + " [" + std::to_string(at + 1) +
               "] (membership only, window untouched): " + entry->label());
    publish();
}

void SlotModel::unregisterAll(const std::string& display) {
    ++generation_;
    std::size_t removed = 0;
    for (const SlotKey& key : allKeys()) {
        if (key.display == display) removed += emptySlot(key);
    }
    log_.write("UNREGISTER ALL (display " + displays_.state().displayLabel(display) + "): " + std::to_string(removed) +
               " window(s)");
    publish();
}

void SlotModel::clearAll() {
    ++generation_;
    for (const SlotKey& key : allKeys()) emptySlot(key);
    log_.write("CLEAR ALL");
    publish();
}

}  // namespace pivora

// The slot engine's model: the registered windows of each slot in order, the one each slot
// shows, the change counter, and the snapshot and "MODEL " line that every change
// publishes. Also the user's membership edits, which are the model's alone. Worker thread
// only; the interface sees nothing but the published snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/element.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "display/slot_table.h"
#include "engine/slot_entry.h"
#include "engine/slot_snapshot.h"
#include "engine/window_watch.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"
#include "worker/ax.h"

namespace pivora {

class SlotModel {
public:
    using PostToMain = std::function<void(std::function<void()>)>;
    using EntryPtr = std::shared_ptr<SlotEntry>;
    using EntryList = std::vector<EntryPtr>;

    struct Position {
        SlotKey key;
        std::size_t index = 0;
    };

    struct RegisteredProof {
        Element element;
        std::optional<WindowProof> proof;
    };
    struct RegisteredWindow {
        std::int32_t pid = 0;
        Element element;
    };
    struct UnregisterCandidate {
        Uuid id;
        std::int32_t pid = 0;
        Element element;
        std::optional<std::uint32_t> proofWindow;  // the proof's window number
    };

    // Empty tables, generation 0. `watch` watches every entry while it lies in a slot;
    // `postToMain` queues a block on the main thread.
    SlotModel(const DisplayRegistry& displays, Accessibility& accessibility, Log& log, LogRedactor& redactor,
              WindowWatch& watch, PostToMain postToMain);
    SlotModel(const SlotModel&) = delete;
    SlotModel& operator=(const SlotModel&) = delete;

    // Gets every published snapshot, on the main thread, in publish order.
    std::function<void(const SlotSnapshot&)> onSnapshot;

    // ---- Reading ----

    // The slots that ever held windows and every visible slot, in SlotTable::allKeys order.
    std::vector<SlotKey> allKeys() const { return slots_.allKeys(displays_); }
    // The slot's entries in order; empty for a slot that never held any.
    const EntryList& entries(const SlotKey& key) const { return slots_[key]; }
    // The index of the entry the slot shows; 0 for a slot never given one.
    std::int64_t current(const SlotKey& key) const { return current_[key]; }
    // Slots whose shown window is undetermined: their snapshot marks no entry current.
    const std::unordered_set<SlotKey>& unknownCurrent() const { return unknownCurrent_; }
    // Per slot, the saved windows of an earlier run not restored yet.
    const std::unordered_map<SlotKey, int>& unrestoredCounts() const { return unrestoredCounts_; }
    // The change counter; stale delayed work recognises itself by it.
    std::int64_t generation() const { return generation_; }

    // Where the first entry with the id, or with the window, lies (allKeys order, each
    // list from index 0).
    std::optional<Position> find(const Uuid& id) const;
    std::optional<Position> find(const Element& window) const;
    EntryPtr entryAt(const Position& position) const { return slots_[position.key][position.index]; }

    // Every entry, slot by slot (allKeys order), each slot in order; held entries included.
    std::vector<RegisteredProof> registeredProofs() const;
    std::vector<RegisteredWindow> registeredWindows() const;
    std::vector<UnregisterCandidate> registrationsForUnregister() const;

    // ---- Changing: none of these logs or publishes ----

    // The new value of the change counter.
    std::int64_t advanceGeneration() { return ++generation_; }
    void setCurrent(const SlotKey& key, std::int64_t index) { current_.set(key, index); }
    void setCurrentUnknown(const SlotKey& key) { unknownCurrent_.insert(key); }
    void setCurrentKnown(const SlotKey& key) { unknownCurrent_.erase(key); }
    void setUnrestoredCounts(std::unordered_map<SlotKey, int> counts) { unrestoredCounts_ = std::move(counts); }

    // Puts the entry into the slot at `index` (at most the slot's size), or at its end, and
    // watches its window. The shown index is the caller's to adjust.
    void insert(const SlotKey& key, std::size_t index, const EntryPtr& entry);
    void append(const SlotKey& key, const EntryPtr& entry) { insert(key, slots_[key].size(), entry); }
    // Takes the entry out of its slot and stops watching its window; the shown index keeps
    // naming the same entry, or the one that followed a shown entry that left.
    void removeEntry(const SlotKey& key, std::size_t index);
    // Removes every entry of the slot from index 0; how many there were.
    std::size_t emptySlot(const SlotKey& key);

    // ---- Publishing ----

    // The model line, then a snapshot (titles refreshed) posted to the main thread.
    void publish();

    // Moves the entries at `offsets` (positions in the slot's list) before the entry at
    // `destination` as a table view does, keeping the shown entry shown. Offsets outside the
    // list are ignored (they come from a snapshot that may be older than the model); with
    // none left nothing happens. Logs "REORDER" and publishes.
    void reorder(const SlotKey& slotKey, const std::set<std::size_t>& offsets, std::size_t destination);

    // ---- The user's membership edits ----
    // Each addresses a registration by the id a snapshot gave; an id no longer registered
    // changes nothing. None of them touches a window.

    // Unregisters the window. Publishes also when the id is unknown.
    void remove(const Uuid& id);

    // Moves the registration, same id and proof, to index `position` (the end when none)
    // of `to`, a slot that is not visible. Refused with a log line for a visible slot.
    void relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position);

    // Unregisters every window of every slot of the display, hidden slots included.
    void unregisterAll(const std::string& display);

    // Unregisters every window.
    void clearAll();

private:
    void logModel();

    const DisplayRegistry& displays_;
    Log& log_;
    LogRedactor& redactor_;
    AX ax_;
    WindowWatch& watch_;
    PostToMain postToMain_;

    SlotTable<EntryList> slots_;
    SlotTable<std::int64_t> current_{0};
    std::int64_t generation_ = 0;
    std::unordered_set<SlotKey> unknownCurrent_;
    std::unordered_map<SlotKey, int> unrestoredCounts_;
};

}  // namespace pivora

// The slot engine's bridge to the registration store: the live slots it saves from, the
// saved and confirmed windows coming back, the store's findings on each registration, and
// the slots whose shown window has to be proven again. None of it moves, sizes, raises or
// focuses a window: restored and confirmed windows are registered where they stand.
// Worker thread only. The launch restore road it lies on: the head of
// restore/registration_persistence.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/element.h"
#include "desktop/geometry.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "engine/slot_entry.h"
#include "engine/slot_model.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/live_slot.h"
#include "persistence/registration_store.h"
#include "persistence/restore_plan.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"
#include "worker/ax.h"

namespace pivora {

class RestoreBridge {
public:
    // A restore candidate the user confirmed, to register into `key` where it stands.
    struct ConfirmedCandidate {
        SlotKey key;
        Element element;
        std::int32_t pid = 0;
        std::optional<std::size_t> index;  // where in the slot; the end when absent
        bool makeCurrent = false;          // shown, when the slot was empty
    };

    // Where a saved window goes among a slot's windows (their window numbers, in order);
    // nothing when its saved order does not tell.
    using PlaceOf = std::function<std::optional<std::size_t>(const SavedWindow& saved, const SlotKey& key,
                                                             const std::vector<std::optional<std::uint32_t>>& numbers)>;

    RestoreBridge(SlotModel& model, Desktop& desktop, const DisplayRegistry& displays, Log& log, LogRedactor& redactor);
    RestoreBridge(const RestoreBridge&) = delete;
    RestoreBridge& operator=(const RestoreBridge&) = delete;

    // Every slot that holds windows (SlotTable::allKeys order), its shown index -1 while
    // unknown, each window's frame read now. The items' readers hold the window's element
    // and the desktop's accessibility: use them on the worker while the engine lives.
    std::vector<LiveSlot> liveSlots() const;

    // The launch restore: registers the plan's windows, slot by slot in order, skipping a
    // window registered already. A plan that does not know the shown window leaves it to the
    // window in front, or unknown when that cannot be proven. Refused, with a log line,
    // while anything is registered. The new ids with the records they came from, in order;
    // publishes when there is one.
    std::vector<std::pair<Uuid, SavedWindow>> restoreRegistrations(const RestorePlan& plan);

    // The saved windows of a display that came back: an empty slot is filled as at launch;
    // into one that holds windows each goes where `placeOf` says (the end when it does not
    // tell), the shown window kept. A window registered already is skipped. Never refused.
    std::vector<std::pair<Uuid, SavedWindow>> returnRegistrations(const RestorePlan& plan, const PlaceOf& placeOf);

    // Registers each candidate at its index; a window registered already or an index past
    // the end refuses it and every later candidate of its slot. A slot that held windows
    // keeps its shown window; one that was empty shows its last `makeCurrent` window, else
    // its first. One answer per candidate, true when registered; publishes when one was.
    std::vector<bool> addConfirmedRegistrations(const std::vector<ConfirmedCandidate>& candidates);

    // Gives each registration without a proof the one found for its id, when it names the
    // registration's process. Proofs are not part of the snapshot: no publish.
    void attachProofs(const std::unordered_map<Uuid, WindowProof>& proofs);

    // Why each registration was not saved (absent: it was). Publishes when one changed.
    void setPersistWarnings(const std::unordered_map<Uuid, std::string>& warnings);

    // The saved windows of an earlier run not restored yet, summed per slot; counts of 0 or
    // less are ignored. Publishes when the counts changed.
    void setUnrestored(const std::vector<RegistrationStore::UnrestoredCount>& counts);

    // Slots whose shown window became unknown: the one proven in front becomes the shown
    // one again, an empty slot is known again. Publishes when anything changed.
    void settleUnknownCurrent();

private:
    // Appends the planned windows to their slot and chooses its shown window.
    void restoreSlot(const RestorePlan::Slot& planned, std::vector<std::pair<Uuid, SavedWindow>>& restored);

    // A new entry for a window that comes back from the saved registrations, titled as it
    // is now; it lies in no slot yet.
    std::shared_ptr<SlotEntry> restoredEntry(const Element& window, std::int32_t pid) const;

    // The front index of a slot's windows from their numbers and frames, when exactly one
    // of them is the front window at its own centre.
    std::optional<std::size_t> frontIndex(const std::vector<std::optional<std::uint32_t>>& windowIDs,
                                          const std::vector<std::optional<Rect>>& frames) const;

    SlotModel& model_;
    Desktop& desktop_;
    const DisplayRegistry& displays_;
    Log& log_;
    AX ax_;
};

}  // namespace pivora

// The slot engine: which windows of other applications are registered to which slot,
// which of them each slot shows, and whether they still exist. Confined to the worker
// thread; the interface only ever sees the SlotSnapshot values it publishes.
//
// SlotManager is the one face the rest of the program uses. It owns the engine's parts and
// hands each call to the one it belongs to, whose header holds the full contract:
//   SlotModel      the slot lists, shown windows, change counter, publish, membership edits
//   LivenessPass   dropping, holding and renewing windows that went away
//   SlotRegistrar  registration, placement, moves between visible slots, realigning
//   RestoreBridge  what the registration store saves and brings back
//   SlotSwitcher   switching, with its SwitchVerifier
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/element.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "display/slot_key.h"
#include "engine/liveness_pass.h"
#include "engine/restore_bridge.h"
#include "engine/slot_model.h"
#include "engine/slot_registrar.h"
#include "engine/slot_snapshot.h"
#include "engine/slot_switcher.h"
#include "engine/window_watch.h"
#include "engine/worker_steps.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/live_slot.h"
#include "persistence/process_presence.h"
#include "persistence/registration_matcher.h"
#include "persistence/registration_store.h"
#include "persistence/restore_plan.h"
#include "persistence/revalidation_verdict.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"
#include "platform/ax_thread.h"

namespace pivora {

class SlotManager {
    // The parts come first: the hooks below name their members.
    WorkerSteps steps_;
    WindowWatch watch_;
    SlotModel model_;
    LivenessPass liveness_;
    SlotRegistrar registrar_;
    RestoreBridge restore_;
    SlotSwitcher switcher_;

public:
    using PostToMain = SlotModel::PostToMain;

    // What the manager works with. All of it must outlive the manager; `postToMain`
    // queues a block on the main thread.
    struct Services {
        AXThread& worker;
        Desktop& desktop;
        DisplayRegistry& displays;
        Log& log;
        LogRedactor& redactor;
        PostToMain postToMain;
    };

    using RegisteredProof = SlotModel::RegisteredProof;
    using RegisteredWindow = SlotModel::RegisteredWindow;
    using UnregisterCandidate = SlotModel::UnregisterCandidate;
    using ConfirmedCandidate = RestoreBridge::ConfirmedCandidate;

    // Delayed steps and the desktop's reports run only while the manager lives, which they
    // learn from its shared_ptr. Empty tables, generation 0, the default hooks.
    static std::shared_ptr<SlotManager> create(Services services);
    SlotManager(const SlotManager&) = delete;
    SlotManager& operator=(const SlotManager&) = delete;

    // Hooks, each the one of the part that calls it, synchronously on the worker. Install
    // them on the worker, or before the first block that uses the manager is posted.
    // Gets every published snapshot, on the main thread, in publish order.
    std::function<void(const SlotSnapshot&)>& onSnapshot;
    // Re-identifies a registration whose element went stale. Without it, such a
    // registration is dropped.
    std::function<RevalidationVerdict(const Uuid& id)>& revalidate;
    // Where in its slot a registered-again window belongs, given its proof, the slot and the
    // window numbers of the slot's other windows in order.
    std::function<std::optional<std::size_t>(const WindowProof& proof, const SlotKey& slot,
                                             const std::vector<std::optional<std::uint32_t>>& others)>& originalPlace;
    // Default: the signal-0 probe.
    std::function<ProcessPresence(std::int32_t pid)>& processPresence;
    // Default: the kernel's start time, which tells a reused process id.
    std::function<std::optional<double>(std::int32_t pid)>& startTimeOf;
    // One answer per element, in order. Default: false only when reading Attribute::role says the
    // element is invalid; the elements are asked together.
    std::function<std::vector<bool>(const std::vector<Element>& elements)>& elementsAlive;
    // Delay of the second pass after a window reported its destruction, in seconds.
    double& closedRecheckDelay;
    // Gets each process whose exit the workspace reported, after the liveness pass it ran:
    // also a process no registration has, which another part asked the workspace to watch.
    std::function<void(std::int32_t pid)>& processEnded;

    // The change counter; stale delayed work recognises itself by it.
    std::int64_t generation() const { return model_.generation(); }

    // ---- The model (SlotModel) ----

    // Moves rows inside one slot as a table view does, keeping the shown entry shown.
    void reorder(const SlotKey& slotKey, const std::set<std::size_t>& offsets, std::size_t destination);

    // Every entry, slot by slot (SlotTable::allKeys order), each slot in order; held
    // entries included.
    std::vector<RegisteredProof> registeredProofs() const;
    std::vector<RegisteredWindow> registeredWindows() const;
    std::vector<UnregisterCandidate> registrationsForUnregister() const;

    // The user's membership edits, by the id a snapshot gave; an id no longer registered
    // changes nothing. Unregistering one window publishes also then.
    void remove(const Uuid& id);
    // To a slot that is not visible, membership only.
    void relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position);
    // Every slot of the display, hidden slots included.
    void unregisterAll(const std::string& display);
    void clearAll();

    // ---- Liveness (LivenessPass) ----

    // The liveness pass, and a publish when it changed anything.
    void prune(const std::string& trigger, const std::optional<Element>& destroyed = std::nullopt);
    // The process has exited: stops watching its windows, prunes, then tells processEnded.
    void appTerminated(std::int32_t pid);

    // ---- Registration and placement (SlotRegistrar) ----

    // Registers the window into `to`, a slot present in `frames`, placed on its frame, with
    // the identity `proven` or an earlier registration's gives it.
    void registerWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                        const SlotFrames& frames, const std::string& source,
                        const RegistrationMatcher::ProveResult& proven);
    // Registers the focused, else the main window of the process, proven as the desktop is now.
    void registerFocusedWindow(std::int32_t pid, const std::string& appName, const SlotKey& slotKey,
                               const SlotFrames& frames);
    // Registers the window again into `to`, a visible slot, its proof carried over; with
    // `position`, at that index of the slot.
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames);
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position);
    // Logs the new layout, then realignAll.
    void layoutChanged(const SlotFrames& frames);
    // The liveness pass, then every available window of the slots in `frames` back on its frame.
    void realignAll(const SlotFrames& frames);
    // Another window manager has taken the windows over: logs it and realigns every slot.
    void windowManagerChanged();

    // ---- Switching (SlotSwitcher) ----
    // `frontPID` is the frontmost application, read as the switch starts.

    // Shows the next (`forward`) or previous available window of the slot; `raised` is
    // posted to the main thread once, when the target's raise has been sent or the switch
    // ends without one.
    void cycle(const SlotKey& slotKey, const SlotFrames& frames, std::optional<std::int32_t> frontPID, bool forward,
               std::function<void()> raised = {});
    // Shows the registered window with this id.
    void show(const Uuid& id, const SlotFrames& frames, std::optional<std::int32_t> frontPID);

    // ---- The registration store's view and findings (RestoreBridge) ----
    // None of these moves, sizes, raises or focuses a window.

    // Every slot that holds windows, each window's frame read now.
    std::vector<LiveSlot> liveSlots() const;
    // The launch restore; refused while anything is registered.
    std::vector<std::pair<Uuid, SavedWindow>> restoreRegistrations(const RestorePlan& plan);
    // The saved windows of a display that came back, each between its saved neighbours.
    std::vector<std::pair<Uuid, SavedWindow>> returnRegistrations(const RestorePlan& plan,
                                                                  const RestoreBridge::PlaceOf& placeOf);
    // One answer per candidate, true when registered.
    std::vector<bool> addConfirmedRegistrations(const std::vector<ConfirmedCandidate>& candidates);
    void attachProofs(const std::unordered_map<Uuid, WindowProof>& proofs);
    void setPersistWarnings(const std::unordered_map<Uuid, std::string>& warnings);
    void setUnrestored(const std::vector<RegistrationStore::UnrestoredCount>& counts);
    // Slots whose shown window became unknown: the one proven in front is shown again.
    void settleUnknownCurrent();

private:
    friend class SlotManagerTestPeer;

    explicit SlotManager(Services services);

    Workspace& workspace_;
};

}  // namespace pivora

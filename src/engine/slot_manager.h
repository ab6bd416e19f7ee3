// The slot engine: which windows of other applications are registered to which slot,
// which of them each slot shows, and whether they still exist. Confined to the worker
// thread; the interface only ever sees the SlotSnapshot values it publishes.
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
#include "desktop/desktop.h"
#include "desktop/element.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "display/slot_table.h"
#include "engine/slot_snapshot.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/process_presence.h"
#include "persistence/registration_matcher.h"
#include "persistence/revalidation_verdict.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"
#include "platform/ax.h"
#include "platform/ax_thread.h"

namespace pivora {

class SlotManager : public std::enable_shared_from_this<SlotManager> {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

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

    // One registered window. Entries are told apart by identity; windows by element.
    struct Entry {
        Entry(Element element, std::int32_t pid, std::string appName, std::string title);

        const Uuid id;  // new for every registration
        Element element;  // replaced only when a revalidation renews it
        const std::int32_t pid;
        const std::string appName;
        std::string title;  // refreshed by every publish
        std::optional<std::string> warning;      // placement
        std::optional<std::string> unavailable;  // why the window is held; absent while available
        std::optional<double> processStart;      // fixed by the first pass that reads it
        std::optional<WindowProof> proof;
        std::optional<std::string> persistWarning;

        // The application name, " — " and the title; the name alone when the title is empty.
        std::string label() const;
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

    // The manager hands itself to delayed steps and observers weakly, so it always lives
    // in a shared_ptr. Empty tables, generation 0, the default hooks.
    static std::shared_ptr<SlotManager> create(Services services);
    SlotManager(const SlotManager&) = delete;
    SlotManager& operator=(const SlotManager&) = delete;
    ~SlotManager();  // stops watching every window

    // Hooks, called synchronously on the worker. Install them on the worker, or before the
    // first block that uses the manager is posted.
    // Gets every published snapshot, on the main thread, in publish order.
    std::function<void(const SlotSnapshot&)> onSnapshot;
    // Re-identifies a registration whose element went stale. Without it, such a
    // registration is dropped.
    std::function<RevalidationVerdict(const Uuid& id)> revalidate;
    // Where in its slot a registered-again window belongs, given its proof, the slot and the
    // window numbers of the slot's other windows in order.
    std::function<std::optional<std::size_t>(const WindowProof& proof, const SlotKey& slot,
                                             const std::vector<std::optional<std::uint32_t>>& others)>
        originalPlace;
    // Default: the signal-0 probe.
    std::function<ProcessPresence(std::int32_t pid)> processPresence;
    // Default: the kernel's start time, which tells a reused process id.
    std::function<std::optional<double>(std::int32_t pid)> startTimeOf;
    // Default: false only when reading "AXRole" says the element is invalid.
    std::function<bool(const Element& element)> elementAlive;
    // Delay of the second pass after a window reported its destruction, in seconds.
    double closedRecheckDelay = 1.0;

    // The change counter; stale delayed work recognises itself by it.
    std::int64_t generation() const { return generation_; }

    // Moves the entries at `offsets` (positions in the slot's list) before the entry at
    // `destination` as a table view does, keeping the shown entry shown. Offsets outside the
    // list are ignored (they come from a snapshot that may be older than the model); with
    // none left nothing happens. Logs "REORDER" and publishes.
    void reorder(const SlotKey& side, const std::set<std::size_t>& offsets, std::size_t destination);

    // The liveness pass: drops entries whose process is gone or whose process id now names
    // another process, holds, renews or drops those whose element went stale (asking
    // `revalidate`), and releases held ones that answer again. `destroyed` counts as stale
    // whatever `elementAlive` says. Publishes when anything changed.
    void prune(const std::string& trigger, const std::optional<Element>& destroyed = std::nullopt);

    // The process has exited: stops watching its windows, then runs the liveness pass.
    void appTerminated(std::int32_t pid);

    // Every entry, slot by slot (SlotTable::allKeys order), each slot in order; held
    // entries included.
    std::vector<RegisteredProof> registeredProofs() const;
    std::vector<RegisteredWindow> registeredWindows() const;
    std::vector<UnregisterCandidate> registrationsForUnregister() const;

    // ---- Registration and placement (slot_manager_registration.cpp) ----

    // Registers the window into `to`, a slot present in `frames`, and places it on the
    // slot's frame: it becomes the slot's last and shown window, with a new id. Then the
    // identity: the proof in `proven` (RegistrationMatcher::prove's answer), else the one an
    // earlier registration of the window had; two that disagree leave none. `source` names
    // the way in for the log ("hotkey", "settings move", ...). A refused window changes no
    // membership.
    void registerWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                        const SlotFrames& frames, const std::string& source,
                        const RegistrationMatcher::ProveResult& proven);

    // Registers the focused window, else the main window, of the process into `side`,
    // proving its identity against the desktop as it is now.
    void registerFocusedWindow(std::int32_t pid, const std::string& appName, const SlotKey& side,
                               const SlotFrames& frames);

    // Logs the new layout (and the slots it hides that hold windows), then realignAll.
    void layoutChanged(const SlotFrames& frames);

    // The liveness pass, then every available window of every slot in `frames` back onto
    // its slot's frame. Windows of other slots stay where they are; nothing is raised.
    void realignAll(const SlotFrames& frames);

    // ---- Membership edits (slot_manager_membership.cpp) ----
    // Each addresses a registration by the id a snapshot gave; an id no longer registered
    // changes nothing.

    // Unregisters the window. Publishes also when the id is unknown.
    void remove(const Uuid& id);

    // Registers the window again into `to`, a visible slot, placed on its frame; its proof
    // carries over. With `position`, the window then moves to that index of the slot (it
    // stays last for a position at or after the end).
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames);
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position);

    // Moves the registration, same id and proof, to index `position` (the end when none)
    // of `to`, a slot that is not visible; the window itself is not touched. Refused with a
    // log line for a visible slot.
    void relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position);

    // Unregisters every window of every slot of the display, hidden slots included.
    void unregisterAll(const std::string& display);

    // Unregisters every window.
    void clearAll();

private:
    friend class SlotManagerTestPeer;
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    explicit SlotManager(Services services);

    std::vector<SlotKey> allKeys() const { return slots_.allKeys(displays_); }

    // Takes the entry out of its slot and stops watching its window; the shown index keeps
    // naming the same entry, or the one that followed a shown entry that left.
    void removeEntry(const SlotKey& side, std::size_t index);

    // The model line, then a snapshot (titles refreshed) posted to the main thread.
    void publish();
    void logModel();

    // Watches the entry's window for its destruction; the report reaches windowDestroyed
    // on the worker.
    void observe(const Entry& entry);
    void unobserve(std::int32_t pid, const Element& element);
    void windowDestroyed(const Element& element);

    // The liveness pass without its publish; whether it changed the model.
    bool runPass(const std::string& trigger, const std::optional<Element>& destroyed);

    // ---- Registration, placement and membership edits ----

    // The membership and placement of a registration; false when the window was refused.
    bool assignWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                      const SlotFrames& frames, const std::string& source);
    // Gives the entry the chosen proof and logs the verdict; false when it is left without one.
    bool attachProof(Entry& entry, std::int32_t pid, const std::string& appName,
                     const std::optional<WindowProof>& oldProof, const RegistrationMatcher::ProveResult& proven);
    // Moves a window registered again back to its rank among its neighbours, as the
    // `originalPlace` hook tells it.
    void returnToOriginalPlace(const std::shared_ptr<Entry>& entry, const SlotKey& side, std::int32_t pid,
                               const std::string& appName);
    // Moves and sizes the window onto `target`; the placement warnings joined by "; ", or
    // nothing when the frame read back is right.
    std::optional<std::string> applyFrame(const Entry& entry, const Rect& target);
    // The recheck of a registration's placement, with at most one realign.
    void verifyPlacement(const std::shared_ptr<Entry>& entry, const SlotKey& side, const Rect& target, bool retried);
    void scheduleRecheck(const std::shared_ptr<Entry>& entry, const SlotKey& side, const Rect& target, bool retried);

    struct EntryPosition {
        SlotKey key;
        std::size_t index = 0;
    };
    // Where the first entry with the id, or with the window, lies (SlotTable::allKeys
    // order, each list from index 0).
    std::optional<EntryPosition> find(const Uuid& id) const;
    std::optional<EntryPosition> find(const Element& window) const;
    std::shared_ptr<Entry> entryAt(const EntryPosition& position) const { return slots_[position.key][position.index]; }
    // Removes every entry of the slot from index 0; how many there were.
    std::size_t emptySlot(const SlotKey& side);

    AXThread& worker_;
    Accessibility& accessibility_;
    DisplayRegistry& displays_;
    Log& log_;
    LogRedactor& redactor_;
    AX ax_;
    PostToMain postToMain_;

    SlotTable<EntryList> slots_;
    SlotTable<std::int64_t> current_{0};
    // Per process, the destroyed watch of each registered window.
    std::unordered_map<std::int32_t, std::unordered_map<Element, Accessibility::ObserverId>> observers_;
    std::int64_t generation_ = 0;
    std::unordered_set<SlotKey> unknownCurrent_;  // slots whose shown window is undetermined
    std::unordered_map<SlotKey, int> unrestoredCounts_;
    // The window list and processes, for the identity proof of a registration.
    Desktop& desktop_;
};

}  // namespace pivora

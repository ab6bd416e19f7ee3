// The road between the slot engine and the saved registrations: the launch restore, the
// return of a display's saved windows, the save one second after every change, the identity
// capture, the user's unregistering, the revalidation of stale registrations and the pause
// around a power-off. Owned by the application delegate; the stores are touched on the worker
// only, apart from the restore-candidate store, which locks itself.
//
// The road of the launch restore, from the saved file to the windows proven and registered
// again, the rest kept for later or offered as restore candidates. The plan and the store
// decide from facts alone; the slot engine only registers, moving, sizing and raising nothing:
//   1. Main thread: once the displays are listed, the delegate calls restoreAtLaunch(), which
//      posts the launch restore to the worker ("PivoraPoC.AX"; registration_persistence_launch.cpp).
//   2. Worker: the hooks the slot manager calls later are installed (revalidation, the saved
//      place of a window registered again, the end of a process) and the watch of the windows
//      kept for later is made (PendingWindowWatch). Without a window manager no window can be
//      proven: the restore waits, logged once, accessGranted() tries again, and no save runs
//      meanwhile.
//   3. Worker: from live facts read once (RestoreEnvironment::liveWithStackFront: with the
//      stack-front check of windows that share one frame), RegistrationStore::restore
//      (persistence/registration_store_restore.cpp) reads the "registrations" document
//      (RegistrationStore::load; unreadable data is set aside) and plans it:
//      RegistrationMatcher::plan (persistence/restore_plan.cpp) proves each saved window
//      (RegistrationMatcher::identify) and registers it again, keeps it for a later launch or
//      drops it, one "RESTORE: " line each; the slots of a display not connected are kept or
//      offered whole. The RestorePlan (persistence/restore_plan.h) carries the decisions and,
//      per slot that lost windows, the drafts of its candidates. A build without restoring
//      reads nothing: the launch starts with no registrations (session only).
//   4. Worker: the store registers the plan through the slot manager's RestoreBridge
//      (RestoreBridge::restoreRegistrations, engine/restore_bridge.h), which puts the windows
//      into their slots as they stand and chooses each slot's shown window (the one proven in
//      front when the saved one did not come back, else unknown until it can be proven). The
//      store remembers the identities of the windows registered and keeps the others pending:
//      for a later launch, or for a display that is not connected.
//   5. Worker: the identifiers of the saved processes are logged, the first save follows, the
//      drafts become restore candidates (RestoreCandidateStore::offer, the "restoreCandidates"
//      document), the end of each pending window's process is watched, and one scan of the
//      open windows is logged ("LAUNCH ").
// Later in the same run:
//   - A display comes back: after the slot engine took the new slot frames, the delegate calls
//     displaysChanged(); on the worker RegistrationStore::restoreReturned proves the display's
//     pending windows as at launch, and RestoreBridge::returnRegistrations registers each
//     between its saved neighbours, the slot's shown window kept. A save follows.
//   - The save side (registration_persistence.cpp): each published snapshot schedules a save a
//     second after the last of a burst (main thread, then the worker). RegistrationStore::save
//     merges the live registrations with the pending windows still on screen
//     (persistence/registration_merge.cpp) and writes the document the next launch reads. A
//     pending window found gone there (closed, which PendingWindowWatch reports, or its
//     process ended) becomes a restore candidate as those lost at launch did. The program's
//     end saves once more (saveBeforeQuit).
//   - The candidates come back only by the user's choice. The status menu counts them and
//     opens the confirmation window: app/restore_window_opener (Qt, main thread) makes the
//     window (settings-window/restore_window_controller.h) and its RestoreCandidatesController
//     (restore_candidates_controller.h), which lists the candidates on the worker with the
//     open windows that may fill them, registers the picked ones there through
//     RestoreBridge::addConfirmedRegistrations and, back on the main thread, takes them out of
//     the stored candidates.
// The plan and the store lie in persistence/ and the bridge in engine/, below the slot manager
// that saves and registers through them; the window and its opener are Qt, in the interface
// rooms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/defaults.h"
#include "engine/engine_services.h"
#include "engine/slot_manager.h"
#include "input/open_window_scanner.h"
#include "persistence/live_slot.h"
#include "persistence/registration_store.h"
#include "persistence/restore_candidate_store.h"
#include "persistence/restore_environment.h"
#include "persistence/revalidation_verdict.h"
#include "persistence/uuid.h"
#include "restore/pending_window_watch.h"

namespace pivora {

class RegistrationPersistence : public std::enable_shared_from_this<RegistrationPersistence> {
public:
    // Chooses the registrations to remove from the live slots, before anything is removed.
    using Chooser = std::function<std::vector<Uuid>(const std::vector<LiveSlot>&)>;
    // Removes them from the slot manager (which publishes).
    using Removal = std::function<void(SlotManager&)>;

    static constexpr double saveDelaySeconds = 1.0;
    // A little past the keep of recently gone windows, so that a save drops them.
    static constexpr double goneFollowUpSeconds = 121;
    // Just past the power-off pause.
    static constexpr double afterPowerOffSeconds = 301;
    // Between the tries of a write that failed (a full disk).
    static constexpr double writeRetrySeconds = 5;

    // All of it must outlive the object. `restoring` is the build switch: saved
    // registrations come back at launch and shutdowns are guarded.
    struct Services : EngineServices {
        Defaults& defaults;
        bool restoring = true;
    };

    static std::shared_ptr<RegistrationPersistence> create(Services services, std::shared_ptr<SlotManager> manager);
    RegistrationPersistence(const RegistrationPersistence&) = delete;
    RegistrationPersistence& operator=(const RegistrationPersistence&) = delete;

    // Posts the launch restore to the worker: once, before any save can run. Until a window
    // manager runs it waits, every saved registration kept as it is; it then runs, followed
    // by one open-window scan written to the log.
    void restoreAtLaunch();
    // Any thread: a window manager may have begun to run; a waiting launch restore runs now.
    void accessGranted();

    // Any thread, after the slot engine took the new slot frames: the saved windows kept for
    // a display that is active again are proven and registered into its slots.
    void displaysChanged();

    // Main thread, after every snapshot: a save one second after the last of a burst, and
    // the capture of missing identities.
    void scheduleSave();
    void captureIdentities();

    // Main thread, as the program ends: a save now, whether one was due or not, so that a
    // change made in the last second is kept. Waits for it at most `bound`.
    void saveBeforeQuit(Duration bound);

    // Any thread: the registrations `ids` chooses leave the saved data, `remove` takes them
    // out of the slot manager, then a save.
    void unregisterByUser(Chooser ids, Removal remove);

    // Any thread: the system is about to power off. Saving pauses, a save follows the pause,
    // and `done` is called once the pause has begun.
    void powerOffRequested(std::function<void()> done);

    RestoreCandidateStore& candidates() { return candidates_; }
    // Worker thread: the record each registration was last saved with.
    const RegistrationMatcher::KnownRecords& knownIdentities() const { return store_.known(); }

private:
    RegistrationPersistence(Services services, std::shared_ptr<SlotManager> manager);
    // Any thread: a registered window whose class changes brings a save.
    void followWindowClasses();

    // ---- Worker thread ----
    void saveRegistrations();
    // The save as the program ends; without a window list, the registrations as last proven.
    void saveLast();
    void save(const std::vector<LiveSlot>& live, const RestoreEnvironment& env);
    // Tries the failed write again, every writeRetrySeconds until it works.
    void retryWrite();
    void launchRestore();
    void restoreOnceAManagerRuns();
    void restoreReturnedDisplays();
    // One scan of the open windows, each of its diagnostics lines logged with "LAUNCH ".
    void logLaunchDiagnostics();
    RevalidationVerdict revalidate(const Uuid& id);
    // The distinct process ids of the stored document, ascending.
    std::vector<std::int32_t> savedRegistrationPIDs() const;
    void logIdentifierDiagnostics();
    RestoreEnvironment liveEnvironment();
    // With the stack-front check; `logDecisions` writes one line per decision.
    RestoreEnvironment stackFrontEnvironment(bool logDecisions);

    Services services_;
    std::shared_ptr<SlotManager> manager_;
    OpenWindowScanner scanner_;
    RegistrationStore store_;
    RestoreCandidateStore candidates_;
    std::int64_t saveGeneration_ = 0;    // main thread
    bool launchRestoreWaiting_ = false;  // worker thread
    bool writeRetrying_ = false;         // worker thread
    // Made by the launch restore; then each save watches the windows it keeps for later.
    std::optional<PendingWindowWatch> pendingWatch_;  // worker thread
};

}  // namespace pivora

// The saved registrations: turns the slot engine's live registrations into the
// "registrations" document and writes it when it changed, remembers every registration's
// saved identity across saves, keeps the saved windows not registered again yet, and pauses
// saving around a power-off. Confined to the worker thread: it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/clock.h"
#include "desktop/defaults.h"
#include "desktop/element.h"
#include "persistence/live_slot.h"
#include "persistence/not_saved.h"
#include "persistence/registration_matcher.h"
#include "persistence/restore_environment.h"
#include "persistence/restore_plan.h"
#include "persistence/saved_registrations.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"

namespace pivora {

class Log;

class RegistrationStore {
public:
    static constexpr const char* key = "registrations";
    static constexpr const char* unreadableKey = "registrations.unreadable";
    static constexpr double powerOffPauseSeconds = 300;

    using Warnings = std::unordered_map<Uuid, NotSaved>;
    struct UnrestoredCount {
        std::string display;
        int slot = 0;
        int count = 0;
        friend bool operator==(const UnrestoredCount&, const UnrestoredCount&) = default;
    };
    // Registers a plan's windows; the registrations it made, with the records they came from.
    using ApplyPlan = std::function<std::vector<std::pair<Uuid, SavedWindow>>(const RestorePlan&)>;

    // `clock` stamps gone windows with its calendar time and times the power-off pause on
    // its monotonic time, which no clock adjustment moves. `shutdownProtection` keeps
    // recently gone windows and honours power-off pauses.
    RegistrationStore(Defaults& defaults, Log& log, Clock& clock, bool shutdownProtection);
    RegistrationStore(const RegistrationStore&) = delete;
    RegistrationStore& operator=(const RegistrationStore&) = delete;
    // The program ends: a document whose write failed is written once more.
    ~RegistrationStore();

    // The stored document; an empty one when there is none or it is unreadable (then set
    // aside under unreadableKey).
    SavedRegistrations load();

    // Saves the live registrations. The per-registration warnings (none while session
    // only), or nothing when this save was skipped: before the launch restore, while paused,
    // or without a window list.
    std::optional<Warnings> save(const std::vector<LiveSlot>& live, const RestoreEnvironment& env);

    // The save at the end of a run that lost the window server (`env` has no window list):
    // every live registration with the identity last established for it, the pending and
    // recently gone windows as saved last. False when skipped (before the launch restore,
    // while paused) or when the document could not be stored.
    bool saveRemembered(const std::vector<LiveSlot>& live, const RestoreEnvironment& env);

    // The drafts of the slots whose saved windows, not registered again, were found gone by
    // the saves since the last call: restore candidates from now on, no longer saved.
    std::vector<SkeletonDraft> takeLost();

    // Forgets registrations the user removed and takes them out of the saved data.
    void removedByUser(const std::vector<Uuid>& ids);

    // Per pending slot that holds windows, in pending order.
    std::vector<UnrestoredCount> unrestoredCounts() const;
    // The distinct process ids of the pending windows, ascending: the end of one of them
    // may turn its windows into restore candidates.
    std::vector<std::int32_t> pendingProcesses() const;

    // The pending windows that `env` lists, as the desktop names them.
    std::vector<Element> pendingWindows(const RestoreEnvironment& env) const;

    // The registration's saved identity as last established.
    std::optional<SavedWindow> identity(const Uuid& id) const;

    // Where a window registered again belongs among the slot's windows (`live`: their window
    // numbers in slot order); nothing when the saved order does not tell.
    std::optional<std::size_t> originalPlace(const WindowProof& proof, const std::string& display, int slot,
                                             const std::vector<std::optional<std::uint32_t>>& live) const;

    // Establishes missing identities and proofs; builds the environment only when some
    // registration lacks either. The proofs found, by registration id.
    std::unordered_map<Uuid, WindowProof> capture(const std::vector<LiveSlot>& live,
                                                  const std::function<RestoreEnvironment()>& env);

    // Pauses saving for powerOffPauseSeconds (with shutdown protection only).
    void freezeForPowerOff();

    // The launch restore, once: reads and proves the saved registrations (unless
    // `sessionOnly`), registers the proven ones through `apply`, keeps the rest pending and
    // makes the store ready. The drafts of the slots that lost windows.
    std::vector<SkeletonDraft> restore(const RestoreEnvironment& env, bool sessionOnly, const ApplyPlan& apply);

    // After the launch restore: the pending windows kept for a display that was not active,
    // once `env` finds it active again, proven as at launch and registered through `apply`;
    // the rest stays pending, and the lost ones are taken with the next save's. False when
    // no display came back with saved windows.
    bool restoreReturned(const RestoreEnvironment& env, const ApplyPlan& apply);
    // Whether pending windows wait for a display that was not active.
    bool awaitsDisplay() const { return !awaitingDisplay_.empty(); }

    // Whether the last document's write failed, and it waits to be written.
    bool unwritten() const { return unwritten_.has_value(); }
    // Writes that document once more.
    void writeAgain();

    // The document as last computed by a save.
    const std::optional<SavedRegistrations>& lastSaved() const { return lastSaved_; }
    // The record each registration was last saved with, by registration id.
    const RegistrationMatcher::KnownRecords& known() const { return known_; }
    bool ready() const { return ready_; }

private:
    // Sets the store up as the launch restore leaves it, for tests of what follows.
    friend class RegistrationStoreTestPeer;

    // The saved windows of `slots` that the plan neither registers nor keeps.
    static std::vector<SavedWindow> unplanned(const std::vector<SavedSlot>& slots, const RestorePlan& plan);
    // Registers the plan's windows through `apply` and records their identities; the
    // windows left pending, the plan's later ones first.
    std::vector<SavedSlot> registerPlanned(RestorePlan& plan, const ApplyPlan& apply);
    // Remembers the displays of pending windows that `env` does not find active.
    void noteAwaitingDisplays(const RestoreEnvironment& env);
    void logNotSaved(const Warnings& unsaved, const std::vector<LiveSlot>& live);
    // The rest of a save after its merge: the pending windows, the identities, the recently
    // gone ones kept, the document written. False when it could not be stored.
    bool keep(RegistrationMatcher::MergeResult& merged, const std::vector<LiveSlot>& live);
    // identity() against `known` in place of the store's own.
    std::optional<SavedWindow> identityIn(const Uuid& id, const RegistrationMatcher::KnownRecords& known) const;
    // Stores the document (the defaults leave a file that holds it alone); false
    // when it has no stored form (logged once while that lasts).
    bool write(const SavedRegistrations& document);
    // Stores the encoded document; one that fails stays to be written again.
    void store(const std::string& encoded);

    Defaults& defaults_;
    Log& log_;
    Clock& clock_;
    const bool shutdownProtection_;

    std::vector<SavedSlot> pending_;
    RegistrationMatcher::KnownRecords known_;
    bool ready_ = false;
    std::optional<SavedRegistrations> lastSaved_;
    std::unordered_map<std::string, SavedWindow> lastLiveShown_;
    RegistrationMatcher::KnownRecords lastIdentity_;
    std::optional<SteadyTime> frozenUntil_;
    RegistrationMatcher::SlotOrder originalOrder_;
    bool sessionOnly_ = false;
    Warnings lastNotSaved_;
    std::vector<SkeletonDraft> lostDrafts_;  // until taken
    std::set<std::string> awaitingDisplay_;  // displays of pending windows, not active when last looked at
    // The encoded document whose write failed, until a write of it succeeds.
    std::optional<std::string> unwritten_;
    // The last document computed had no stored form; its line is written.
    bool unencodable_ = false;
};

}  // namespace pivora

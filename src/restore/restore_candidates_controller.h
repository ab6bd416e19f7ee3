// The restore candidates' controller: lists every candidate with the open windows of its
// application, registers the windows the user picks at the place the lost ones held in
// their slots (nothing is moved or raised), takes them out of the stored candidates and
// reports the outcome in the confirmation window's status line; discards the candidates on
// request. Each call starts on the main thread; the listing and the confirmation run on the
// worker with one fresh set of live facts each and hand their results back to the main
// thread. Needs no Qt: it knows the window only through the hooks it is given.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/engine_services.h"
#include "engine/slot_manager.h"
#include "persistence/candidate_matcher.h"
#include "persistence/registration_matcher.h"
#include "persistence/restore_candidate_store.h"
#include "persistence/restore_candidates.h"
#include "persistence/restore_environment.h"
#include "persistence/restore_rows.h"
#include "restore/candidate_listing.h"

namespace pivora {

class RestoreCandidatesController : public std::enable_shared_from_this<RestoreCandidatesController> {
public:
    using Acknowledged = std::unordered_set<CandidateRowKey>;
    using LiveTokens = CandidateListing::LiveTokens;

    // What the controller asks of the confirmation window, on the main thread.
    struct Window {
        std::function<void()> show;
        // A listing: the rows and the status line; the window is no longer busy.
        std::function<void(const std::vector<RestoreRowModel>& rows, const std::string& status)> setRows;
        // A listing has started.
        std::function<void()> markBusy;
    };

    // All of it must outlive the controller. `restoring` is the build switch: without it
    // nothing here runs.
    struct Services : EngineServices {
        RestoreCandidateStore& store;
        // Worker thread: the record each registration was last saved with.
        std::function<RegistrationMatcher::KnownRecords()> known;
        bool restoring = true;
    };

    static std::shared_ptr<RestoreCandidatesController> create(Services services, std::shared_ptr<SlotManager> manager,
                                                               Window window);
    RestoreCandidatesController(const RestoreCandidatesController&) = delete;
    RestoreCandidatesController& operator=(const RestoreCandidatesController&) = delete;

    // ---- Main thread ----

    // Shows the window and lists the candidates.
    void open();
    // Lists the candidates anew; the window then shows `status`.
    void reload(const std::string& status);
    // Registers the picked windows (`acknowledged`: rows of unknown position the user lets
    // go to the end of their slot), then lists again with the outcome.
    void confirm(const CandidateMatcher::Picks& picks, const Acknowledged& acknowledged);
    // Removes every candidate, then lists again.
    void discard();

private:
    // What a confirmation did, handed back to the main thread.
    struct Outcome {
        RestoreCandidates::ConfirmedRows registered;
        std::vector<CandidateSlot> groups;  // the listing's, as the rows index them
        std::size_t kept = 0;
        std::size_t refused = 0;
    };

    RestoreCandidatesController(Services services, std::shared_ptr<SlotManager> manager, Window window);

    // ---- Worker thread ----
    // Lists the candidates against fresh live facts; the window then shows `status`.
    void list(const RestoreCandidates& document, const std::string& status);
    // The listing's options, document and rows of unknown position, which the next
    // confirmation checks the user's picks against.
    void keepForConfirmation(const RestoreCandidates& document, CandidateListing& listing);
    void confirmPicks(const CandidateMatcher::Picks& picks, const Acknowledged& acknowledged);
    LiveTokens liveTokens(const RestoreEnvironment& env) const;
    RestoreEnvironment liveEnvironment();
    std::vector<Element> registeredElements() const;

    // Hands the rows and the status line to the window on the main thread, then logs `listedLine`.
    void showRows(std::vector<RestoreRowModel> rows, const std::string& status, std::string listedLine);

    // ---- Main thread ----
    void completed(const Outcome& outcome);

    Services services_;
    std::shared_ptr<SlotManager> manager_;
    Window window_;

    // The latest listing's, replaced together when it ends; worker thread only.
    CandidateMatcher::Options candidateOptions_;
    std::optional<RestoreCandidates> candidateSnapshot_;
    std::unordered_set<CandidateRowKey> candidateNeedsAck_;
};

}  // namespace pivora

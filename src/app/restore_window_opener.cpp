// Opening the restore confirmation window, and the count of the stored candidates.
#include "app/restore_window_opener.h"

#include <optional>
#include <string>
#include <vector>

namespace pivora {

// Opens the restore window on demand and counts the stored candidates, both only in a restoring
// build. The first open() creates the window and then its candidates controller; later calls reuse
// the pair. The two talk through callbacks: the controller shows, fills and marks the window busy,
// and the window sends reload, confirm and discard back.
std::shared_ptr<RestoreWindowOpener> RestoreWindowOpener::create(Services services) {
    return std::shared_ptr<RestoreWindowOpener>(new RestoreWindowOpener(std::move(services)));
}

RestoreWindowOpener::RestoreWindowOpener(Services services) : services_(std::move(services)) {}

void RestoreWindowOpener::open() {
    if (!services_.restoring) return;
    if (!window_) window_ = std::make_unique<RestoreWindowController>();
    if (!candidates_) {
        // Looks the window up at each call through a weak pointer. The opener owns the controller
        // that receives these callbacks, so a strong capture would form a cycle and keep both
        // alive.
        const auto window = [weak = weak_from_this()]() -> RestoreWindowController* {
            const auto self = weak.lock();
            return self ? self->window_.get() : nullptr;
        };
        candidates_ = RestoreCandidatesController::create(
            {services_, services_.persistence->candidates(),
             [persistence = std::weak_ptr(services_.persistence)] {
                 // Once persistence is gone, the controller gets an empty set of known records
                 // instead of a dangling pointer.
                 const auto held = persistence.lock();
                 return held ? held->knownIdentities() : RegistrationMatcher::KnownRecords{};
             },
             services_.restoring},
            services_.manager(),
            {.show =
                 [window] {
                     if (RestoreWindowController* shown = window()) shown->show();
                 },
             .setRows =
                 [window](const std::vector<RestoreRowModel>& rows, const std::string& status) {
                     if (RestoreWindowController* shown = window()) shown->setRows(rows, status);
                 },
             .markBusy =
                 [window] {
                     if (RestoreWindowController* shown = window()) shown->markBusy();
                 }});
    }

    // Weak as well, so the window's hooks do not prolong the controller's life; a click after its
    // end does nothing.
    const std::weak_ptr<RestoreCandidatesController> weak = candidates_;
    window_->onReload = [weak] {
        if (const auto candidates = weak.lock()) candidates->reload("");
    };
    window_->onConfirm = [weak](const CandidateMatcher::Picks& picks,
                                const RestoreCandidatesController::Acknowledged& acknowledged) {
        if (const auto candidates = weak.lock()) candidates->confirm(picks, acknowledged);
    };
    window_->onDiscard = [weak] {
        if (const auto candidates = weak.lock()) candidates->discard();
    };
    candidates_->open();
}

std::optional<std::size_t> RestoreWindowOpener::storedCandidateCount() {
    if (!services_.restoring) return std::nullopt;
    // No stored set gives none, as does a build that does not restore; a stored set with no
    // candidates gives 0.
    const std::optional<RestoreCandidates> stored = services_.persistence->candidates().load();
    return stored ? std::optional(stored->count()) : std::nullopt;
}

}  // namespace pivora

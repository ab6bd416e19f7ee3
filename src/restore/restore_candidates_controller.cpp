// Opening the confirmation window, listing the candidates with the windows that may fill
// them, and discarding the candidates.
#include "restore/restore_candidates_controller.h"
#include "persistence/saved_registrations.h"
#include "worker/ax.h"

namespace pivora {
namespace {

constexpr const char* notTrustedStatus = "アクセシビリティが許可されていないため、ウインドウを表示できません";

}  // namespace

// The constructor is private, so every controller is owned by a shared_ptr. The worker and
// main-thread jobs rely on that: weak_from_this() on an object without such an owner gives an
// empty pointer, and each job would end without doing anything.
std::shared_ptr<RestoreCandidatesController> RestoreCandidatesController::create(Services services,
                                                                                 std::shared_ptr<SlotManager> manager,
                                                                                 Window window) {
    return std::shared_ptr<RestoreCandidatesController>(
        new RestoreCandidatesController(std::move(services), std::move(manager), std::move(window)));
}

RestoreCandidatesController::RestoreCandidatesController(Services services, std::shared_ptr<SlotManager> manager,
                                                         Window window)
    : services_(std::move(services)), manager_(std::move(manager)), window_(std::move(window)) {}

void RestoreCandidatesController::open() {
    if (!services_.restoring) return;
    window_.show();
    reload("");
}

void RestoreCandidatesController::reload(const std::string& status) {
    // The document is read again on each call, so a listing shows what an earlier discard or
    // confirmation left. With none stored, the rows are cleared here, without a trip to the
    // worker.
    std::optional<RestoreCandidates> document = services_.store.load();
    if (!document) {
        window_.setRows({}, status);
        return;
    }
    // Marked before the job is queued: the setRows that ends the busy state is posted back to this
    // thread, so it cannot run ahead of this call.
    window_.markBusy();
    services_.worker.async([weak = weak_from_this(), document = std::move(*document), status] {
        if (const auto self = weak.lock()) self->list(document, status);
    });
}

void RestoreCandidatesController::discard() {
    // The store goes first, since reload reads it again to decide what to show.
    services_.store.discard();
    services_.log.write("RESTORE CANDIDATES: discarded by the user");
    reload("復元候補を破棄しました");
}

void RestoreCandidatesController::list(const RestoreCandidates& document, const std::string& status) {
    // One set of facts serves both the tokens and the listing, so a window cannot count as open
    // for one and closed for the other.
    const RestoreEnvironment env = liveEnvironment();
    const std::vector<Element> registered = registeredElements();
    const LiveTokens live = liveTokens(env);
    // The title hook below borrows this object, so it may be called only until list returns.
    const AX ax(services_.desktop.accessibility(), services_.redactor);
    CandidateListing listing = CandidateListing::make(
        document, {.env = env,
                   .registered = registered,
                   .live = live,
                   .processes = services_.desktop.processes(),
                   .title = [&ax](const Element& window) { return ax.string(window, Attribute::title).value_or(""); },
                   .displays = services_.displays,
                   .displayState = services_.displays.state(),
                   .slotFrames = services_.displays.slotFrameMap()});
    // Composed before the options and the rows are moved out, while their sizes still hold: 3
    // rows, 1 of them of unknown position, and 5 options give "listed 3 candidates (1 with unknown
    // position), 5 open windows".
    std::string listed = "RESTORE CANDIDATES: listed " + std::to_string(listing.rows.size()) + " candidates (" +
                         std::to_string(listing.needsAck.size()) + " with unknown position), " +
                         std::to_string(listing.options.size()) + " open windows" +
                         (env.isTrusted ? "" : " (Accessibility not trusted)");
    // Kept before the rows are posted, so picks made in the new rows are checked against this
    // listing and not the previous one.
    keepForConfirmation(document, listing);
    showRows(std::move(listing.rows), env.isTrusted ? status : notTrustedStatus, std::move(listed));
}

void RestoreCandidatesController::keepForConfirmation(const RestoreCandidates& document, CandidateListing& listing) {
    candidateOptions_ = std::move(listing.options);
    // The rows name their group by its index in this document's slots, so a confirmation must look
    // them up in this copy even if the store has changed since.
    candidateSnapshot_ = document;
    candidateNeedsAck_ = std::move(listing.needsAck);
}

// The line is written once the rows are in the window: what the user types from then on reaches them.
void RestoreCandidatesController::showRows(std::vector<RestoreRowModel> rows, const std::string& status,
                                           std::string listedLine) {
    services_.postToMain([weak = weak_from_this(), rows = std::move(rows), status, listedLine = std::move(listedLine)] {
        if (const auto self = weak.lock()) {
            self->window_.setRows(rows, status);
            self->services_.log.write(listedLine);
        }
    });
}

RestoreCandidatesController::LiveTokens RestoreCandidatesController::liveTokens(const RestoreEnvironment& env) const {
    const RegistrationMatcher::KnownRecords known = services_.known();
    LiveTokens tokens;
    for (const LiveSlot& slot : manager_->restoreBridge().liveSlots()) {
        // Keyed by the same text that confirmPicks looks up. A live slot without windows still
        // gets its empty list, and the items keep the slot's order, which insertion positions are
        // counted in.
        std::vector<LiveToken>& list = tokens[slotKeyText(slot.display, slot.slot)];
        for (const LiveSlot::Item& item : slot.items) list.push_back({RegistrationMatcher::identity(item, known, env)});
    }
    return tokens;
}

RestoreEnvironment RestoreCandidatesController::liveEnvironment() {
    Desktop& desktop = services_.desktop;
    return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(),
                                    services_.displays, services_.redactor);
}

std::vector<Element> RestoreCandidatesController::registeredElements() const {
    std::vector<Element> elements;
    for (const SlotModel::RegisteredWindow& window : manager_->model().registeredWindows())
        elements.push_back(window.element);
    return elements;
}

}  // namespace pivora

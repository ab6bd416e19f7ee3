// Confirming the user's picks: each is tested again, placed at its candidate's former
// position among the slot's windows, registered through the slot manager, and taken out of
// the stored candidates.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "persistence/candidate_order.h"
#include "persistence/saved_registrations.h"
#include "restore/restore_candidates_controller.h"

namespace pivora {
namespace {

// "group <g> [<i>]", counted from 1, as the log names a row.
std::string rowName(const CandidateRowKey& row) {
    return "group " + std::to_string(row.group + 1) + " [" + std::to_string(row.index + 1) + "]";
}

// The identity a registered option is saved with; none without a window number.
std::optional<SavedWindow> identityOf(const CandidateOption& option) {
    if (!option.windowID) return std::nullopt;
    return SavedWindow{.bundleID = option.bundleID,
                       .pid = option.pid,
                       .launchTime = option.start.time,
                       .windowID = *option.windowID,
                       .startTimeSource = option.start.source,
                       .windowClass = option.windowClass,
                       .bootStart = option.start.boot};
}

std::string statusText(std::size_t registered, std::size_t kept, std::size_t refused) {
    std::string text = std::to_string(registered) + "件を登録しました";
    if (kept >= 1) text += "。" + std::to_string(kept) + "件は元の位置を特定できないため候補に残しました";
    if (refused >= 1)
        text += "。" + std::to_string(refused) + "件は状態が変わったため登録しませんでした（再読み込みしてください）";
    return text;
}

// A chosen row: its pick and whether the user accepted that it goes to the slot's end.
struct Chosen {
    const CandidateMatcher::Accepted* pick;
    bool endAccepted;
};

// A registration asked of the slot manager, and the row it fills.
struct Placed {
    CandidateRowKey row;
    std::optional<SavedWindow> identity;
};

// What the picks of every group come to: the requests, each with its row, and the rows kept.
struct ConfirmationPlan {
    std::vector<RestoreBridge::ConfirmedCandidate> requests;
    std::vector<Placed> placed;  // beside each request
    std::vector<CandidateRowKey> kept;
};

// A group's picks by their target among the slot's entries, ascending. A row that needs the
// user's word on going to the end and has not got it is kept.
std::map<std::size_t, Chosen> chooseRows(const std::vector<const CandidateMatcher::Accepted*>& accepted,
                                         const std::vector<std::size_t>& positions,
                                         const RestoreCandidatesController::Acknowledged& acknowledged,
                                         const std::unordered_set<CandidateRowKey>& needsAck,
                                         std::vector<CandidateRowKey>& kept) {
    std::map<std::size_t, Chosen> chosen;
    for (const CandidateMatcher::Accepted* pick : accepted) {
        if (pick->row.index >= positions.size()) continue;
        const bool endAccepted = acknowledged.contains(pick->row);
        if (needsAck.contains(pick->row) && !endAccepted) {
            kept.push_back(pick->row);
            continue;
        }
        chosen.insert_or_assign(positions[pick->row.index], Chosen{pick, endAccepted});
    }
    return chosen;
}

// Where each chosen row goes among the slot's live windows, by target. Each placed window
// stands in the list, so the later targets of the group are placed around it.
std::map<std::size_t, std::size_t> placeChosen(const CandidateSlot& slot, std::size_t group,
                                               const std::map<std::size_t, Chosen>& chosen,
                                               std::vector<LiveToken>& windows) {
    std::map<std::size_t, std::size_t> at;
    for (const auto& [target, choice] : chosen) {
        std::optional<std::size_t> position = CandidateOrder::insertionIndex(slot.entries, target, group, windows);
        if (!position && choice.endAccepted) position = windows.size();
        if (!position) continue;
        windows.insert(windows.begin() + static_cast<std::ptrdiff_t>(*position),
                       LiveToken{.identity = std::nullopt, .batch = LiveToken::batchOf(group, target)});
        at.emplace(target, *position);
    }
    return at;
}

// The requests of one group; a row without a place is kept.
void planGroup(const CandidateSlot& slot, std::size_t group, const std::map<std::size_t, Chosen>& chosen,
               std::vector<LiveToken>& windows, ConfirmationPlan& plan) {
    const std::map<std::size_t, std::size_t> at = placeChosen(slot, group, chosen, windows);
    for (const auto& [target, choice] : chosen) {
        const auto position = at.find(target);
        if (position == at.end()) {
            plan.kept.push_back(choice.pick->row);
            continue;
        }
        const CandidateOption& option = choice.pick->option;
        const bool wasCurrent =
            slot.entries && target < slot.entries->size() && (*slot.entries)[target].wasCurrent.value_or(false);
        plan.requests.push_back({.key = {slot.display, SlotID{slot.slot}},
                                 .element = option.element,
                                 .pid = option.pid,
                                 .index = position->second,
                                 .makeCurrent = wasCurrent});
        plan.placed.push_back({choice.pick->row, identityOf(option)});
    }
}

void logConfirmation(Log& log, const std::vector<CandidateMatcher::Refused>& refused,
                     const std::vector<CandidateRowKey>& kept, std::size_t registered) {
    for (const CandidateMatcher::Refused& row : refused)
        log.write("RESTORE CONFIRMED: refused " + rowName(row.row) + " — " + row.reason);
    for (const CandidateRowKey& row : kept)
        log.write("RESTORE CONFIRMED: kept " + rowName(row) + " — position unknown, not acknowledged");
    log.write("RESTORE CONFIRMED: " + std::to_string(registered) + " registered, " + std::to_string(refused.size()) +
              " refused, " + std::to_string(kept.size()) + " kept (position unknown)");
}

}  // namespace

void RestoreCandidatesController::confirm(const CandidateMatcher::Picks& picks, const Acknowledged& acknowledged) {
    if (!services_.restoring) return;
    services_.worker.async([weak = weak_from_this(), picks, acknowledged] {
        if (const auto self = weak.lock()) self->confirmPicks(picks, acknowledged);
    });
}

void RestoreCandidatesController::confirmPicks(const CandidateMatcher::Picks& picks, const Acknowledged& acknowledged) {
    if (!candidateSnapshot_) return;
    const RestoreCandidates& snapshot = *candidateSnapshot_;
    const RestoreEnvironment env = liveEnvironment();
    const CandidateMatcher::Confirmation checked =
        CandidateMatcher::confirm(picks, candidateOptions_, env, registeredElements());
    LiveTokens live = liveTokens(env);

    // The accepted picks by group, each group in pick order.
    std::map<std::size_t, std::vector<const CandidateMatcher::Accepted*>> byGroup;
    for (const CandidateMatcher::Accepted& accepted : checked.accepted)
        byGroup[accepted.row.group].push_back(&accepted);

    ConfirmationPlan plan;
    for (const auto& [group, accepted] : byGroup) {
        if (group >= snapshot.slots.size()) continue;
        const CandidateSlot& slot = snapshot.slots[group];
        const std::map<std::size_t, Chosen> chosen =
            chooseRows(accepted, slot.candidatePositions(), acknowledged, candidateNeedsAck_, plan.kept);
        std::vector<LiveToken>& windows = live[slotKeyText(slot.display, slot.slot)];
        planGroup(slot, group, chosen, windows, plan);
    }

    const std::vector<bool> answers = manager_->restoreBridge().addConfirmedRegistrations(plan.requests);
    Outcome outcome{.registered = {}, .groups = snapshot.slots, .kept = plan.kept.size(), .refused = 0};
    std::vector<CandidateMatcher::Refused> refused = checked.refused;
    for (std::size_t i = 0; i < plan.placed.size(); ++i) {
        const Placed& placed = plan.placed[i];
        if (i < answers.size() && answers[i]) outcome.registered.insert_or_assign(placed.row, placed.identity);
        else refused.push_back({placed.row, "already registered or slot changed"});
    }
    outcome.refused = refused.size();
    logConfirmation(services_.log, refused, plan.kept, outcome.registered.size());

    services_.postToMain([weak = weak_from_this(), outcome = std::move(outcome)] {
        if (const auto self = weak.lock()) self->completed(outcome);
    });
}

void RestoreCandidatesController::completed(const Outcome& outcome) {
    // Read and written in one go: the launch's offer may come meanwhile from the worker.
    if (!outcome.registered.empty()) {
        services_.store.update([&outcome](std::optional<RestoreCandidates> document) {
            return document ? document->applying(outcome.registered, outcome.groups) : std::nullopt;
        });
    }
    reload(statusText(outcome.registered.size(), outcome.kept, outcome.refused));
}

}  // namespace pivora

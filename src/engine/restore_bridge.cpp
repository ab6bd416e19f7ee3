// The slot engine's bridge to the registration store: the live slots it saves from, the
// saved and confirmed windows coming back, the store's findings on each registration, and
// the slots whose shown window has to be proven again.
#include "engine/restore_bridge.h"

#include <algorithm>
#include <unordered_set>

#include "engine/switch_support.h"
#include "worker/application_name.h"

namespace pivora {

RestoreBridge::RestoreBridge(SlotModel& model, Desktop& desktop, const DisplayRegistry& displays, Log& log,
                             LogRedactor& redactor)
    : model_(model), desktop_(desktop), displays_(displays), log_(log), ax_(desktop.accessibility(), redactor) {}

std::shared_ptr<SlotEntry> RestoreBridge::restoredEntry(const Element& window, std::int32_t pid) const {
    // The reader registers the title with the redactor.
    return std::make_shared<SlotEntry>(window, pid, applicationName(desktop_.processes(), pid),
                                       ax_.string(window, Attribute::title).value_or(""));
}

std::vector<LiveSlot> RestoreBridge::liveSlots() const {
    std::vector<LiveSlot> live;
    for (const SlotKey& key : model_.allKeys()) {
        const SlotModel::EntryList& list = model_.entries(key);
        if (list.empty()) continue;
        LiveSlot slot{key.display,
                      key.slot.rawValue,
                      model_.unknownCurrent().contains(key) ? -1 : static_cast<int>(model_.current(key)),
                      {}};
        for (const auto& entry : list) {
            const Element element = entry->element;
            slot.items.push_back({entry->id, entry->pid, ax_.frame(element), entry->proof,
                                  [ax = ax_, element] { return ax.frame(element); },
                                  [element](const Element& other) { return other == element; },
                                  [ax = ax_, element] { return ax.boolean(element, Attribute::minimized) == true; }});
        }
        live.push_back(std::move(slot));
    }
    return live;
}

std::vector<std::pair<Uuid, SavedWindow>> RestoreBridge::restoreRegistrations(const RestorePlan& plan) {
    const std::vector<SlotKey> keys = model_.allKeys();
    if (std::any_of(keys.begin(), keys.end(), [&](const SlotKey& key) { return !model_.entries(key).empty(); })) {
        log_.write("RESTORE: skipped — registrations already exist");
        return {};
    }

    std::vector<std::pair<Uuid, SavedWindow>> restored;
    for (const RestorePlan::Slot& planned : plan.restore) restoreSlot(planned, restored);
    if (!restored.empty()) model_.publish();
    return restored;
}

std::vector<std::pair<Uuid, SavedWindow>> RestoreBridge::returnRegistrations(const RestorePlan& plan,
                                                                             const PlaceOf& placeOf) {
    std::vector<std::pair<Uuid, SavedWindow>> restored;
    std::unordered_map<Uuid, std::uint32_t> savedNumbers;  // of the windows back so far, not proven yet
    for (const RestorePlan::Slot& planned : plan.restore) {
        const SlotKey key{planned.display, SlotID{planned.slot}};
        if (model_.entries(key).empty()) {
            restoreSlot(planned, restored);
            continue;
        }
        // A slot that holds windows keeps its shown one; each comes back between its saved
        // neighbours.
        for (const RestorePlan::Window& window : planned.windows) {
            if (model_.find(window.element)) continue;
            const SlotModel::EntryList& list = model_.entries(key);
            std::vector<std::optional<std::uint32_t>> numbers;
            for (const auto& entry : list) {
                const auto saved = savedNumbers.find(entry->id);
                numbers.push_back(entry->proof                  ? std::optional(entry->proof->windowID)
                                  : saved != savedNumbers.end() ? std::optional(saved->second)
                                                                : std::nullopt);
            }
            const std::size_t count = list.size();
            const std::size_t at = std::min(placeOf(window.saved, key, numbers).value_or(count), count);
            const auto entry = restoredEntry(window.element, window.saved.pid);
            const std::int64_t shown = model_.current(key);
            model_.insert(key, at, entry);
            if (shown >= static_cast<std::int64_t>(at)) model_.setCurrent(key, shown + 1);
            log_.write("RESTORE: " + displays_.name(key) + " [" + std::to_string(at + 1) + "/" +
                       std::to_string(count + 1) + "] " + entry->appName + " pid=" + std::to_string(window.saved.pid) +
                       " registered where it stands");
            restored.emplace_back(entry->id, window.saved);
            savedNumbers.emplace(entry->id, window.saved.windowID);
        }
    }
    if (!restored.empty()) model_.publish();
    return restored;
}

void RestoreBridge::restoreSlot(const RestorePlan::Slot& planned, std::vector<std::pair<Uuid, SavedWindow>>& restored) {
    std::unordered_map<Uuid, std::uint32_t> savedNumbers;
    const SlotKey key{planned.display, SlotID{planned.slot}};
    for (const RestorePlan::Window& window : planned.windows) {
        if (model_.find(window.element)) continue;
        const auto entry = restoredEntry(window.element, window.saved.pid);
        model_.append(key, entry);
        restored.emplace_back(entry->id, window.saved);
        savedNumbers.emplace(entry->id, window.saved.windowID);
    }
    const SlotModel::EntryList& list = model_.entries(key);
    const auto last = static_cast<std::int64_t>(list.size()) - 1;
    model_.setCurrent(key, list.empty() ? 0 : std::clamp<std::int64_t>(planned.current, 0, last));

    // With nothing registered there is no shown window to find.
    if (planned.currentKnown || list.empty()) return;
    std::vector<std::optional<std::uint32_t>> windowIDs;
    std::vector<std::optional<Rect>> frames;
    for (const auto& entry : list) {
        const auto saved = savedNumbers.find(entry->id);
        windowIDs.push_back(saved != savedNumbers.end() ? std::optional(saved->second) : std::nullopt);
        frames.push_back(ax_.frame(entry->element));
    }
    const std::string name = displays_.name(key);
    if (const std::optional<std::size_t> front = frontIndex(windowIDs, frames)) {
        model_.setCurrent(key, static_cast<std::int64_t>(*front));
        log_.write("RESTORE: " + name + " shown window not restored — [" + std::to_string(*front + 1) +
                   "] is in front, shown");
    } else {
        model_.setCurrentUnknown(key);
        log_.write("RESTORE: " + name + " shown window not restored — front not provable, shown window unknown");
    }
}

std::vector<bool> RestoreBridge::addConfirmedRegistrations(const std::vector<ConfirmedCandidate>& candidates) {
    std::vector<SlotKey> metEmpty;  // slots that held nothing when first met, in that order
    std::unordered_set<SlotKey> met;
    std::unordered_set<SlotKey> refused;
    std::unordered_map<SlotKey, Element> toShow;
    std::vector<bool> answers;
    for (const ConfirmedCandidate& candidate : candidates) {
        const std::string name = displays_.name(candidate.key);
        if (met.insert(candidate.key).second && model_.entries(candidate.key).empty())
            metEmpty.push_back(candidate.key);
        const std::size_t count = model_.entries(candidate.key).size();
        if (refused.contains(candidate.key) || model_.find(candidate.element) ||
            (candidate.index && *candidate.index > count)) {
            log_.write("RESTORE CONFIRMED: " + name + " pid=" + std::to_string(candidate.pid) +
                       " refused — already registered or slot changed");
            // The slot is not what the user confirmed against: nothing more goes into it.
            refused.insert(candidate.key);
            answers.push_back(false);
            continue;
        }

        const auto entry = restoredEntry(candidate.element, candidate.pid);
        const std::size_t at = candidate.index.value_or(count);
        model_.insert(candidate.key, at, entry);
        // The shown window stays the same entry.
        const std::int64_t shown = model_.current(candidate.key);
        if (count >= 1 && shown >= static_cast<std::int64_t>(at)) model_.setCurrent(candidate.key, shown + 1);
        if (candidate.makeCurrent) toShow.insert_or_assign(candidate.key, candidate.element);
        log_.write("RESTORE CONFIRMED: " + name + " [" + std::to_string(at + 1) + "/" + std::to_string(count + 1) +
                   "] " + entry->appName + " pid=" + std::to_string(candidate.pid));
        answers.push_back(true);
    }

    for (const SlotKey& key : metEmpty) {
        const SlotModel::EntryList& list = model_.entries(key);
        if (list.empty()) continue;
        std::int64_t shown = 0;
        if (const auto element = toShow.find(key); element != toShow.end()) {
            const auto at = std::find_if(list.begin(), list.end(),
                                         [&](const auto& entry) { return entry->element == element->second; });
            if (at != list.end()) shown = at - list.begin();
        }
        model_.setCurrent(key, shown);
    }
    if (std::find(answers.begin(), answers.end(), true) != answers.end()) model_.publish();
    return answers;
}

void RestoreBridge::attachProofs(const std::unordered_map<Uuid, WindowProof>& proofs) {
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            if (entry->proof) continue;
            const auto found = proofs.find(entry->id);
            if (found == proofs.end() || found->second.pid != entry->pid) continue;
            entry->proof = found->second;
            log_.write("IDENTITY: " + entry->appName + " pid=" + std::to_string(entry->pid) + " CG#" +
                       std::to_string(found->second.windowID) + " proven (" + found->second.method + ")");
        }
    }
}

void RestoreBridge::setPersistWarnings(const std::unordered_map<Uuid, std::string>& warnings) {
    bool changed = false;
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            const auto found = warnings.find(entry->id);
            std::optional<std::string> warning;
            if (found != warnings.end()) warning = found->second;
            if (warning == entry->persistWarning) continue;
            entry->persistWarning = std::move(warning);
            changed = true;
        }
    }
    if (changed) model_.publish();
}

void RestoreBridge::setUnrestored(const std::vector<RegistrationStore::UnrestoredCount>& counts) {
    std::unordered_map<SlotKey, int> summed;
    for (const RegistrationStore::UnrestoredCount& count : counts) {
        if (count.count > 0) summed[SlotKey{count.display, SlotID{count.slot}}] += count.count;
    }
    if (summed == model_.unrestoredCounts()) return;
    model_.setUnrestoredCounts(std::move(summed));
    model_.publish();
}

std::optional<std::size_t> RestoreBridge::frontIndex(const std::vector<std::optional<std::uint32_t>>& windowIDs,
                                                     const std::vector<std::optional<Rect>>& frames) const {
    const std::vector<CGWin> windows = windowServer(desktop_).onScreen();
    std::optional<std::size_t> hit;
    for (std::size_t i = 0; i < windowIDs.size() && i < frames.size(); ++i) {
        if (!windowIDs[i] || !frames[i]) continue;
        // Only the window in front at the window's own centre counts: one covered there by
        // any other window is not in front, wherever its number lies further back.
        const std::optional<CGWin> front = frontWindowAt(windows, frames[i]->center());
        if (!front || front->number != static_cast<std::int64_t>(*windowIDs[i])) continue;
        if (hit) return std::nullopt;  // two in front: nothing is proven
        hit = i;
    }
    return hit;
}

void RestoreBridge::settleUnknownCurrent() {
    if (model_.unknownCurrent().empty()) return;
    std::vector<SlotKey> keys(model_.unknownCurrent().begin(), model_.unknownCurrent().end());
    // In slot order, so that the "SHOWN: " lines come in a stable order.
    std::sort(keys.begin(), keys.end(), displays_.keyOrder());
    bool changed = false;
    for (const SlotKey& key : keys) {
        const SlotModel::EntryList& list = model_.entries(key);
        if (list.empty()) {
            model_.setCurrentKnown(key);
            changed = true;
            continue;
        }
        std::vector<std::optional<std::uint32_t>> windowIDs;
        std::vector<std::optional<Rect>> frames;
        for (const auto& entry : list) {
            windowIDs.push_back(entry->proof ? std::optional(entry->proof->windowID) : std::nullopt);
            frames.push_back(ax_.frame(entry->element));
        }
        // Not provable now: the slot stays unknown until a later call.
        const std::optional<std::size_t> front = frontIndex(windowIDs, frames);
        if (!front) continue;
        model_.setCurrent(key, static_cast<std::int64_t>(*front));
        model_.setCurrentKnown(key);
        log_.write("SHOWN: " + displays_.name(key) + " [" + std::to_string(*front + 1) +
                   "] is in front — shown window known again");
        changed = true;
    }
    if (changed) model_.publish();
}

}  // namespace pivora

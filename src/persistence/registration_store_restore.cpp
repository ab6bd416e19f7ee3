// The launch restore, and the saved windows of a display coming back later in the run: the
// saved registrations proven and registered again, the rest kept (the whole road: the head of
// restore/registration_persistence.h).
#include <algorithm>
#include <set>

#include "log/log.h"
#include "persistence/registration_store.h"

namespace pivora {

std::vector<SkeletonDraft> RegistrationStore::restore(const RestoreEnvironment& env, bool sessionOnly,
                                                      const ApplyPlan& apply) {
    sessionOnly_ = sessionOnly;
    lastSaved_.reset();
    lastLiveShown_.clear();
    if (sessionOnly) {
        originalOrder_.clear();
        pending_.clear();
        ready_ = true;
        log_.write(
            "RESTORE: session only — saved registrations are not read or restored; this launch starts with none");
        return {};
    }

    const SavedRegistrations saved = load();
    originalOrder_.clear();
    for (const SavedSlot& slot : saved.slots) {
        std::vector<std::uint32_t> order;
        for (const SavedWindow& window : slot.windows) order.push_back(window.windowID);
        // Of two saved slots with one key, the first tells the order.
        originalOrder_.try_emplace(slotKeyText(slot.display, slot.slot.rawValue), std::move(order));
    }

    RestorePlan plan = RegistrationMatcher::plan(saved, env);
    for (const std::string& line : plan.lines) log_.write(line);
    // The file stands for the last save with only the windows the plan restores or keeps:
    // those found gone are offered instead, and those it dropped are neither kept nor
    // offered. One that closes during the first save is kept as recently gone, as later.
    lastSaved_ = saved.removing(unplanned(saved.slots, plan));
    pending_ = registerPlanned(plan, apply);
    awaitingDisplay_.clear();
    noteAwaitingDisplays(env);
    ready_ = true;
    return std::move(plan.skeleton);
}

bool RegistrationStore::restoreReturned(const RestoreEnvironment& env, const ApplyPlan& apply) {
    if (!ready_ || sessionOnly_ || !env.isTrusted || env.cgListUnavailable) return false;
    SavedRegistrations back;
    std::vector<SavedSlot> still;
    for (const SavedSlot& slot : pending_)
        (awaitingDisplay_.contains(slot.display) && env.isDisplayActive(slot.display) ? back.slots : still)
            .push_back(slot);
    std::erase_if(awaitingDisplay_, [&](const std::string& display) { return env.isDisplayActive(display); });
    noteAwaitingDisplays(env);
    if (back.slots.empty()) return false;

    std::set<std::string> displays;
    for (const SavedSlot& slot : back.slots) displays.insert(slot.display);
    for (const std::string& display : displays)
        log_.write("RESTORE: display " + display + " connected/on again — its saved windows proven as at launch");
    RestorePlan plan = RegistrationMatcher::plan(back, env);
    for (const std::string& line : plan.lines) log_.write(line);
    // What the plan drops is not kept as recently gone either; the lost ones become
    // candidates with the next save.
    if (lastSaved_) lastSaved_ = lastSaved_->removing(unplanned(back.slots, plan));
    // The returning windows stay pending while they are registered: their saved order
    // places them among the windows their slots hold already.
    std::vector<SavedSlot> left = registerPlanned(plan, apply);
    pending_ = std::move(still);
    pending_.insert(pending_.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
    lostDrafts_.insert(lostDrafts_.end(), std::make_move_iterator(plan.skeleton.begin()),
                       std::make_move_iterator(plan.skeleton.end()));
    return true;
}

std::vector<SavedWindow> RegistrationStore::unplanned(const std::vector<SavedSlot>& slots, const RestorePlan& plan) {
    std::set<std::uint32_t> planned;
    for (const RestorePlan::Slot& slot : plan.restore)
        for (const RestorePlan::Window& window : slot.windows) planned.insert(window.saved.windowID);
    for (const SavedSlot& slot : plan.later)
        for (const SavedWindow& window : slot.windows) planned.insert(window.windowID);
    std::vector<SavedWindow> left;
    for (const SavedSlot& slot : slots)
        for (const SavedWindow& window : slot.windows)
            if (!planned.contains(window.windowID)) left.push_back(window);
    return left;
}

std::vector<SavedSlot> RegistrationStore::registerPlanned(RestorePlan& plan, const ApplyPlan& apply) {
    const std::vector<std::pair<Uuid, SavedWindow>> registered = apply(plan);
    std::set<std::uint32_t> registeredNumbers;
    for (const auto& [id, record] : registered) {
        known_[id] = record;
        lastIdentity_[id] = record;
        registeredNumbers.insert(record.windowID);
    }

    // Planned windows the engine did not take (already registered, or the plan refused
    // whole) stay saved.
    std::vector<SavedSlot> left = std::move(plan.later);
    for (const RestorePlan::Slot& slot : plan.restore) {
        SavedSlot kept{slot.display, SlotID{slot.slot}, 0, {}};
        for (const RestorePlan::Window& window : slot.windows)
            if (!registeredNumbers.contains(window.saved.windowID)) kept.windows.push_back(window.saved);
        if (!kept.windows.empty()) left.push_back(std::move(kept));
    }
    return left;
}

void RegistrationStore::noteAwaitingDisplays(const RestoreEnvironment& env) {
    for (const SavedSlot& slot : pending_)
        if (!env.isDisplayActive(slot.display)) awaitingDisplay_.insert(slot.display);
}

}  // namespace pivora

// The launch restore: the saved registrations proven and registered again, the rest kept.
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
    std::set<std::uint32_t> planned;
    for (const RestorePlan::Slot& slot : plan.restore)
        for (const RestorePlan::Window& window : slot.windows) planned.insert(window.saved.windowID);
    for (const SavedSlot& slot : plan.later)
        for (const SavedWindow& window : slot.windows) planned.insert(window.windowID);
    std::vector<SavedWindow> unplanned;
    for (const SavedSlot& slot : saved.slots)
        for (const SavedWindow& window : slot.windows)
            if (!planned.contains(window.windowID)) unplanned.push_back(window);
    lastSaved_ = saved.removing(unplanned);

    const std::vector<std::pair<Uuid, SavedWindow>> registered = apply(plan);
    std::set<std::uint32_t> registeredNumbers;
    for (const auto& [id, record] : registered) {
        known_[id] = record;
        lastIdentity_[id] = record;
        registeredNumbers.insert(record.windowID);
    }

    // Planned windows the engine did not take (already registered, or the plan refused
    // whole) stay saved.
    pending_ = std::move(plan.later);
    for (const RestorePlan::Slot& slot : plan.restore) {
        SavedSlot left{slot.display, SlotID{slot.slot}, 0, {}};
        for (const RestorePlan::Window& window : slot.windows)
            if (!registeredNumbers.contains(window.saved.windowID)) left.windows.push_back(window.saved);
        if (!left.windows.empty()) pending_.push_back(std::move(left));
    }
    ready_ = true;
    return std::move(plan.skeleton);
}

}  // namespace pivora

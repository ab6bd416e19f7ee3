// The launch restore plan: for every saved window, whether it is registered again now,
// kept saved for a later launch, or dropped, with one log line per decision.
#include <algorithm>
#include <optional>
#include <set>

#include "persistence/process_identity.h"
#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

using Verdict = RegistrationMatcher::Verdict;

const std::string sameFrameStack = "same-frame stack";
const std::string launchTimeDiffers(RegistrationMatcher::launchTimeDiffers);

// Only facts the environment knows speak against the record; unknown ones never do.
bool appFactsAgree(const SavedWindow& window, const RestoreEnvironment& env) {
    const std::optional<RestoreEnvironment::App> app = env.app(window.pid);
    if (!app) return RegistrationMatcher::sameStart(window, env) != false;
    if (app->bundleID && !bundleAllows(window.bundleID, *app->bundleID)) return false;
    if (const std::optional<bool> same = RegistrationMatcher::sameBootStart(window, env)) return *same;
    if (app->launchTime) return window.startTimeSource || isSameStart(*app->launchTime, window.launchTime);
    if (app->sysctlStart && window.startTimeSource == "sysctl")
        return isSameStart(*app->sysctlStart, window.launchTime);
    return true;
}

// Whether a window that cannot be restored now may still be there for a later launch.
bool isAlive(const SavedWindow& window, const RestoreEnvironment& env) {
    if (env.processPresence) {
        if (env.processPresence(window.pid) == ProcessPresence::gone()) return false;
        if (!env.cgListUnavailable && !env.stillHasWindow(window.pid, window.windowID)) return false;
    } else if (RegistrationMatcher::sameProcess(window, env) || !env.stillHasWindow(window.pid, window.windowID)) {
        return false;
    }
    return appFactsAgree(window, env);
}

// A kept window that only its frame could tell from the others at it: where the desktop
// names window numbers, a stack hides nothing.
bool hiddenInStack(const SavedWindow& window, const RestoreEnvironment& env) {
    return RegistrationMatcher::inSameFrameStack(window, env) &&
           !env.numbered(env.axWindows(window.pid), window.windowID).named;
}

// Decides the windows of the slots on active displays, one after the other; the window
// numbers seen and the windows planned so far span all slots.
class Planner {
public:
    Planner(const RestoreEnvironment& env, RestorePlan& plan) : env_(env), plan_(plan) {}

    void decide(const SavedSlot& saved) {
        Slot slot(saved);
        for (std::size_t position = 0; position < saved.windows.size(); ++position) decide(slot, position);
        finish(slot);
    }

private:
    struct Slot {
        explicit Slot(const SavedSlot& saved) : saved(saved) {}

        const SavedSlot& saved;
        RestorePlan::Slot restore{saved.display, saved.slot.rawValue, 0, {}, false};
        SavedSlot later{saved.display, saved.slot, 0, {}};
        SavedSlot gone{saved.display, saved.slot, 0, {}};
        std::vector<SkeletonDraft::Item> items;
    };

    void decide(Slot& slot, std::size_t position) {
        const SavedWindow& record = slot.saved.windows[position];
        const int p = static_cast<int>(position);
        const bool wasCurrent = p == slot.saved.current;
        const std::string line = "RESTORE: slot " + std::to_string(slot.saved.slot.rawValue + 1) + " [" +
                                 std::to_string(p + 1) + "] pid=" + std::to_string(record.pid) + " CG#" +
                                 std::to_string(record.windowID) + " ";
        const Verdict verdict = RegistrationMatcher::identify(record, env_);
        // X hands a number just freed to the next client: a record found gone claims its
        // number only among the gone ones, never against a window that lives under it.
        std::set<std::uint32_t>& claimed = verdict.kind == Verdict::Kind::gone ? claimedByGone_ : claimed_;
        if (!claimed.insert(record.windowID).second) return drop(line + "dropped — duplicate record");
        switch (verdict.kind) {
            case Verdict::Kind::identified: {
                if (std::any_of(planned_.begin(), planned_.end(),
                                [&](const Element& other) { return env_.same(other, verdict.element); }))
                    return drop(line + "dropped — AX window already restored for another record");
                planned_.push_back(verdict.element);
                slot.restore.windows.push_back({record, verdict.element});
                slot.items.push_back({record, false, wasCurrent});
                ++plan_.restoredCount;
                plan_.lines.push_back(line + "restored");
                // The last restored window at or before the saved shown one is shown.
                if (p <= slot.saved.current) slot.restore.current = static_cast<int>(slot.restore.windows.size()) - 1;
                if (wasCurrent) slot.restore.currentKnown = true;
                return;
            }
            case Verdict::Kind::keep: {
                SavedWindow kept = record;
                // Marked once, so that later launches keep it without trying the stack again.
                if (!kept.keptBecause && hiddenInStack(kept, env_)) kept.keptBecause = sameFrameStack;
                return keepForLater(slot, kept, wasCurrent, line, verdict.reason);
            }
            case Verdict::Kind::gone: {
                if (verdict.reason == "app not running" && env_.processPresence &&
                    env_.processPresence(record.pid) == ProcessPresence::exists()) {
                    // Only the saved process itself may keep it: a pid handed to another
                    // process (after a reboot, say) would hold it as long as that one runs.
                    if (RegistrationMatcher::sameStart(record, env_) == false)
                        return dropGone(slot, record, wasCurrent, line, launchTimeDiffers);
                    return keepForLater(slot, record, wasCurrent, line, "process exists but AppKit does not list it");
                }
                return dropGone(slot, record, wasCurrent, line, verdict.reason);
            }
        }
    }

    void dropGone(Slot& slot, const SavedWindow& record, bool wasCurrent, const std::string& line,
                  const std::string& reason) {
        drop(line + "dropped — " + reason);
        // A window that is no standard window was never one to offer again.
        if (reason == "not a standard window") return;
        slot.gone.windows.push_back(record);
        slot.items.push_back({record, true, wasCurrent});
    }

    void keepForLater(Slot& slot, const SavedWindow& record, bool wasCurrent, const std::string& line,
                      const std::string& reason) {
        slot.later.windows.push_back(record);
        slot.items.push_back({record, false, wasCurrent});
        ++plan_.laterCount;
        plan_.lines.push_back(line + "kept for later — " + reason);
    }

    void drop(std::string line) {
        ++plan_.droppedCount;
        plan_.lines.push_back(std::move(line));
    }

    void finish(Slot& slot) {
        if (!slot.gone.windows.empty()) plan_.gone.push_back(std::move(slot.gone));
        if (std::any_of(slot.items.begin(), slot.items.end(),
                        [](const SkeletonDraft::Item& item) { return item.lost; }))
            plan_.skeleton.push_back({slot.saved.display, slot.saved.slot.rawValue, std::move(slot.items)});
        if (!slot.restore.windows.empty()) plan_.restore.push_back(std::move(slot.restore));
        if (!slot.later.windows.empty()) plan_.later.push_back(std::move(slot.later));
    }

    const RestoreEnvironment& env_;
    RestorePlan& plan_;
    std::set<std::uint32_t> claimed_;
    std::set<std::uint32_t> claimedByGone_;
    std::vector<Element> planned_;
};

}  // namespace

void RegistrationMatcher::keepOrOffer(const SavedSlot& slot, const RestoreEnvironment& env, RestorePlan& plan) {
    SavedSlot kept{slot.display, slot.slot, slot.current, {}};
    SavedSlot lost{slot.display, slot.slot, 0, {}};
    SkeletonDraft draft{slot.display, slot.slot.rawValue, {}};
    for (std::size_t index = 0; index < slot.windows.size(); ++index) {
        const SavedWindow& window = slot.windows[index];
        const bool alive = isAlive(window, env);
        (alive ? kept : lost).windows.push_back(window);
        draft.items.push_back({window, !alive, static_cast<int>(index) == slot.current});
    }
    if (!kept.windows.empty()) {
        if (!lost.windows.empty()) kept.current = 0;
        plan.laterCount += static_cast<int>(kept.windows.size());
        plan.later.push_back(std::move(kept));
    }
    if (!lost.windows.empty()) {
        plan.droppedCount += static_cast<int>(lost.windows.size());
        plan.gone.push_back(std::move(lost));
        plan.skeleton.push_back(std::move(draft));
    }
}

RestorePlan RegistrationMatcher::plan(const SavedRegistrations& saved, const RestoreEnvironment& env) {
    RestorePlan plan;
    if (!env.isTrusted || env.cgListUnavailable) {
        for (const SavedSlot& slot : saved.slots) keepOrOffer(slot, env, plan);
        const std::string why = env.isTrusted ? "window list unavailable" : "Accessibility not trusted";
        plan.lines.push_back("RESTORE: " + why + " — " + std::to_string(plan.laterCount) + " kept for a later launch");
        return plan;
    }
    Planner planner(env, plan);
    for (const SavedSlot& slot : saved.slots) {
        if (env.isDisplayActive(slot.display)) {
            planner.decide(slot);
            continue;
        }
        keepOrOffer(slot, env, plan);
        plan.lines.push_back("RESTORE: display " + slot.display + " slot " + std::to_string(slot.slot.rawValue + 1) +
                             " not connected/on — " + std::to_string(slot.windows.size()) + " kept or offered");
    }
    plan.lines.push_back("RESTORE: " + std::to_string(plan.restoredCount) + " restored, " +
                         std::to_string(plan.laterCount) + " kept for later, " + std::to_string(plan.droppedCount) +
                         " dropped");
    return plan;
}

}  // namespace pivora

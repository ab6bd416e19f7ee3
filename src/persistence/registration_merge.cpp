// One save's document: the live registrations that could be identified, and the saved
// windows not registered again yet that are still on screen, each at its old place; those
// gone since become restore candidates.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>

#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

NotSaved alreadySaved(std::uint32_t number) {
    return {"CG#" + std::to_string(number) + " already saved for another registration",
            "別の登録と同じウインドウとして扱われています"};
}

// A pending window is kept while its process lives and still owns its window number. A
// living process that is not listed as an application shows none of its windows, so they
// are kept until it ends, as the launch restore kept them, unless its pid names another
// process now.
bool stillPresent(const SavedWindow& window, const RestoreEnvironment& env) {
    if (env.processPresence ? env.processPresence(window.pid) == ProcessPresence::gone()
                            : RegistrationMatcher::sameProcess(window, env).has_value())
        return false;
    if (env.stillHasWindow(window.pid, window.windowID)) return true;
    return env.processPresence && !env.app(window.pid) && RegistrationMatcher::sameStart(window, env) != false;
}

SavedSlot* findSlot(std::vector<SavedSlot>& slots, const std::string& display, SlotID slot) {
    const auto found = std::find_if(slots.begin(), slots.end(), [&](const SavedSlot& saved) {
        return saved.display == display && saved.slot == slot;
    });
    return found == slots.end() ? nullptr : &*found;
}

std::vector<std::uint32_t> originalOf(const RegistrationMatcher::SlotOrder& order, const SavedSlot& slot) {
    const auto original = order.find(slotKeyText(slot.display, slot.slot.rawValue));
    return original == order.end() ? std::vector<std::uint32_t>{} : original->second;
}

// The slot as this save leaves it, with the windows it lost back at their saved places:
// what a restore candidate needs to find their places again.
SkeletonDraft draftOf(const SavedSlot& lost, const SavedRegistrations& saved,
                      const RegistrationMatcher::SlotOrder& order) {
    const auto same = std::find_if(saved.slots.begin(), saved.slots.end(), [&](const SavedSlot& slot) {
        return slot.display == lost.display && slot.slot == lost.slot;
    });
    SavedSlot slot = same == saved.slots.end() ? SavedSlot{lost.display, lost.slot, -1, {}} : *same;
    for (const SavedWindow& window : lost.windows)
        RegistrationMatcher::insertAtOriginalPlace(window, slot, originalOf(order, lost));
    SkeletonDraft draft{lost.display, lost.slot.rawValue, {}};
    for (std::size_t index = 0; index < slot.windows.size(); ++index) {
        const SavedWindow& window = slot.windows[index];
        const bool isLost = std::find(lost.windows.begin(), lost.windows.end(), window) != lost.windows.end();
        draft.items.push_back({window, isLost, std::cmp_equal(slot.current, index)});
    }
    return draft;
}

// The document of one save. `identify` gives a live registration's record, `whyNot` the
// warning of one it gives none for, `present` whether a pending window still stands.
RegistrationMatcher::MergeResult mergeWith(
    const std::vector<LiveSlot>& live, RegistrationMatcher::KnownRecords& known, const std::vector<SavedSlot>& pending,
    const RegistrationMatcher::SlotOrder& order,
    const std::function<std::optional<SavedWindow>(const LiveSlot::Item&)>& identify,
    const std::function<NotSaved(const LiveSlot::Item&)>& whyNot,
    const std::function<bool(const SavedWindow&)>& present) {
    std::unordered_set<std::uint32_t> claimed;
    RegistrationMatcher::KnownRecords newKnown;
    RegistrationMatcher::MergeResult result;
    for (const LiveSlot& slot : live) {
        SavedSlot saved{slot.display, SlotID{slot.slot}, -1, {}};
        for (std::size_t position = 0; position < slot.items.size(); ++position) {
            const LiveSlot::Item& item = slot.items[position];
            const std::optional<SavedWindow> record = identify(item);
            if (!record) {
                result.unsaved[item.id] = whyNot(item);
                continue;
            }
            if (!claimed.insert(record->windowID).second) {
                result.unsaved[item.id] = alreadySaved(record->windowID);
                continue;
            }
            if (std::cmp_equal(slot.current, position)) saved.current = static_cast<int>(saved.windows.size());
            saved.windows.push_back(*record);
            newKnown[item.id] = *record;
        }
        if (!saved.windows.empty()) result.saved.slots.push_back(std::move(saved));
    }
    known = std::move(newKnown);

    std::vector<SavedSlot> lostSlots;
    for (const SavedSlot& slot : pending) {
        std::vector<SavedWindow> kept;
        SavedSlot lost{slot.display, slot.slot, -1, {}};
        for (const SavedWindow& window : slot.windows) {
            if (claimed.contains(window.windowID)) continue;
            (present(window) ? kept : lost.windows).push_back(window);
        }
        if (!lost.windows.empty()) lostSlots.push_back(std::move(lost));
        if (kept.empty()) continue;
        const int last = static_cast<int>(kept.size()) - 1;
        SavedSlot stillPending{slot.display, slot.slot, std::clamp(slot.current, 0, last), kept};
        if (SavedSlot* liveSlot = findSlot(result.saved.slots, slot.display, slot.slot)) {
            for (const SavedWindow& window : kept)
                RegistrationMatcher::insertAtOriginalPlace(window, *liveSlot, originalOf(order, slot));
        } else {
            result.saved.slots.push_back(stillPending);
        }
        result.pending.push_back(std::move(stillPending));
    }
    for (const SavedSlot& lost : lostSlots) result.lost.push_back(draftOf(lost, result.saved, order));
    return result;
}

}  // namespace

RegistrationMatcher::MergeResult RegistrationMatcher::merge(const std::vector<LiveSlot>& live, KnownRecords& known,
                                                            const std::vector<SavedSlot>& pending,
                                                            const RestoreEnvironment& env, const SlotOrder& order) {
    return mergeWith(
        live, known, pending, order, [&](const LiveSlot::Item& item) { return identity(item, known, env); },
        [&](const LiveSlot::Item& item) { return notSaved(item, env); },
        [&](const SavedWindow& window) { return stillPresent(window, env); });
}

RegistrationMatcher::MergeResult RegistrationMatcher::mergeRemembered(
    const std::vector<LiveSlot>& live, KnownRecords& known,
    const std::function<std::optional<SavedWindow>(const LiveSlot::Item&)>& remembered,
    const std::vector<SavedSlot>& pending, const SlotOrder& order) {
    // Nothing can be told of the pending windows: they stay as the last save found them.
    return mergeWith(
        live, known, pending, order, remembered,
        [](const LiveSlot::Item&) {
            return NotSaved{"identity not known", "ウインドウを確認できません"};
        },
        [](const SavedWindow&) { return true; });
}

void RegistrationMatcher::insertAtOriginalPlace(const SavedWindow& window, SavedSlot& into,
                                                const std::vector<std::uint32_t>& original) {
    const auto place = std::find(original.begin(), original.end(), window.windowID);
    if (place == original.end()) {
        into.windows.push_back(window);
        return;
    }
    // Behind the nearest window saved before it that the slot holds now; the front when none.
    std::size_t index = 0;
    for (auto earlier = place; earlier != original.begin();) {
        --earlier;
        const auto neighbour = std::find_if(into.windows.begin(), into.windows.end(),
                                            [number = *earlier](const SavedWindow& w) { return w.windowID == number; });
        if (neighbour != into.windows.end()) {
            index = static_cast<std::size_t>(neighbour - into.windows.begin()) + 1;
            break;
        }
    }
    into.windows.insert(into.windows.begin() + static_cast<std::ptrdiff_t>(index), window);
    if (into.current >= 0 && static_cast<std::size_t>(into.current) >= index) ++into.current;
}

}  // namespace pivora

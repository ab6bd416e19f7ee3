// One save's document: the live registrations that could be identified, and the saved
// windows not registered again yet that are still on screen, each at its old place.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

NotSaved alreadySaved(std::uint32_t number) {
    return {"CG#" + std::to_string(number) + " already saved for another registration",
            "別の登録と同じウインドウとして扱われています"};
}

// A pending window is kept while its process lives and still owns its window number.
bool stillPresent(const SavedWindow& window, const RestoreEnvironment& env) {
    const bool alive = env.processPresence ? !(env.processPresence(window.pid) == ProcessPresence::gone())
                                           : !RegistrationMatcher::sameProcess(window, env);
    return alive && std::any_of(env.cgWindows.begin(), env.cgWindows.end(), [&window](const CGWindowFact& fact) {
               return fact.id == window.windowID && fact.pid == window.pid;
           });
}

SavedSlot* findSlot(std::vector<SavedSlot>& slots, const std::string& display, SlotID slot) {
    const auto found = std::find_if(slots.begin(), slots.end(), [&](const SavedSlot& saved) {
        return saved.display == display && saved.slot == slot;
    });
    return found == slots.end() ? nullptr : &*found;
}

}  // namespace

RegistrationMatcher::MergeResult RegistrationMatcher::merge(const std::vector<LiveSlot>& live, KnownRecords& known,
                                                            const std::vector<SavedSlot>& pending,
                                                            const RestoreEnvironment& env, const SlotOrder& order) {
    std::unordered_set<std::uint32_t> claimed;
    KnownRecords newKnown;
    MergeResult result;
    for (const LiveSlot& slot : live) {
        SavedSlot saved{slot.display, SlotID{slot.slot}, -1, {}};
        for (std::size_t position = 0; position < slot.items.size(); ++position) {
            const LiveSlot::Item& item = slot.items[position];
            const std::optional<SavedWindow> record = identity(item, known, env);
            if (!record) {
                result.unsaved[item.id] = notSaved(item, env);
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

    for (const SavedSlot& slot : pending) {
        std::vector<SavedWindow> kept;
        std::copy_if(
            slot.windows.begin(), slot.windows.end(), std::back_inserter(kept),
            [&](const SavedWindow& window) { return !claimed.contains(window.windowID) && stillPresent(window, env); });
        if (kept.empty()) continue;
        const int last = static_cast<int>(kept.size()) - 1;
        SavedSlot stillPending{slot.display, slot.slot, std::clamp(slot.current, 0, last), kept};
        if (SavedSlot* liveSlot = findSlot(result.saved.slots, slot.display, slot.slot)) {
            const auto original = order.find(slotKeyText(slot.display, slot.slot.rawValue));
            const std::vector<std::uint32_t> none;
            for (const SavedWindow& window : kept)
                insertAtOriginalPlace(window, *liveSlot, original == order.end() ? none : original->second);
        } else {
            result.saved.slots.push_back(stillPending);
        }
        result.pending.push_back(std::move(stillPending));
    }
    return result;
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

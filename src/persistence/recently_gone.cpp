// Recently gone windows kept in the saved data, and the shown window of a slot whose shown
// window vanished.
#include "persistence/recently_gone.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace pivora {

namespace {

using Windows = std::vector<SavedWindow>;
using Shown = std::unordered_map<std::string, SavedWindow>;

std::string keyOf(const SavedSlot& slot) { return slotKeyText(slot.display, slot.slot.rawValue); }

const SavedWindow* shownWindow(const SavedSlot& slot) {
    if (slot.current < 0 || static_cast<std::size_t>(slot.current) >= slot.windows.size()) return nullptr;
    return &slot.windows[static_cast<std::size_t>(slot.current)];
}

Windows::const_iterator findSame(const Windows& windows, const SavedWindow& window) {
    return std::find_if(windows.begin(), windows.end(), [&](const SavedWindow& w) { return w.sameWindow(window); });
}

bool holds(const std::vector<SavedSlot>& slots, const SavedWindow& window) {
    return std::any_of(slots.begin(), slots.end(),
                       [&](const SavedSlot& slot) { return findSame(slot.windows, window) != slot.windows.end(); });
}

std::size_t slotFor(std::vector<SavedSlot>& slots, const SavedSlot& like) {
    const auto found = std::find_if(slots.begin(), slots.end(), [&](const SavedSlot& slot) {
        return slot.display == like.display && slot.slot == like.slot;
    });
    if (found != slots.end()) return static_cast<std::size_t>(found - slots.begin());
    slots.push_back(SavedSlot{like.display, like.slot, 0, {}});
    return slots.size() - 1;
}

// Just behind the nearest window that stood before it in `previous` and stands in `into`;
// the front when none does.
std::size_t placeBehindNeighbour(const Windows& into, const Windows& previous, std::size_t position) {
    for (std::size_t i = position; i-- > 0;) {
        const auto neighbour = findSame(into, previous[i]);
        if (neighbour != into.end()) return static_cast<std::size_t>(neighbour - into.begin()) + 1;
    }
    return 0;
}

int indexOf(const Windows& windows, const SavedWindow* window) {
    if (!window) return -1;
    const auto found = findSame(windows, *window);
    return found == windows.end() ? -1 : static_cast<int>(found - windows.begin());
}

const SavedWindow* find(const Shown& shown, const std::string& key) {
    const auto found = shown.find(key);
    return found == shown.end() ? nullptr : &found->second;
}

// While the slot shows the window it showed at the last save, its saved shown window stays
// on the one that vanished; once the user switches, the live choice is saved.
int shownIndex(const SavedSlot& slot, const std::string& key, const SavedRegistrations& previous, const Shown& shownNow,
               const Shown& lastLiveShown) {
    const SavedWindow* now = find(shownNow, key);
    const int live = indexOf(slot.windows, now);
    const auto before =
        std::find_if(previous.slots.begin(), previous.slots.end(), [&](const SavedSlot& p) { return keyOf(p) == key; });
    if (before == previous.slots.end()) return live;
    const int vanished = indexOf(slot.windows, shownWindow(*before));
    if (vanished < 0 || !slot.windows[static_cast<std::size_t>(vanished)].goneAt) return live;
    const SavedWindow* last = find(lastLiveShown, key);
    const bool lastStillLive = last && std::any_of(slot.windows.begin(), slot.windows.end(), [&](const SavedWindow& w) {
                                   return !w.goneAt && w.sameWindow(*last);
                               });
    if (!lastStillLive) return vanished;
    if (!now) return -1;
    return now->sameWindow(*last) ? vanished : live;
}

}  // namespace

int RecentlyGone::count(const SavedRegistrations& registrations) {
    int gone = 0;
    for (const SavedSlot& slot : registrations.slots)
        gone += static_cast<int>(std::count_if(slot.windows.begin(), slot.windows.end(),
                                               [](const SavedWindow& window) { return window.goneAt.has_value(); }));
    return gone;
}

SavedRegistrations RecentlyGone::keep(const std::optional<SavedRegistrations>& previous,
                                      const SavedRegistrations& current, double now, Shown& lastLiveShown) {
    Shown shownNow;
    for (const SavedSlot& slot : current.slots)
        if (const SavedWindow* shown = shownWindow(slot)) shownNow.insert_or_assign(keyOf(slot), *shown);
    if (!previous) {
        lastLiveShown = std::move(shownNow);
        return current;
    }

    std::vector<SavedSlot> slots = current.slots;
    for (const SavedSlot& before : previous->slots) {
        const std::size_t target = slotFor(slots, before);
        for (std::size_t i = 0; i < before.windows.size(); ++i) {
            const SavedWindow& window = before.windows[i];
            if (holds(slots, window)) continue;
            const double goneAt = window.goneAt.value_or(now);
            if (now - goneAt > keepSeconds) continue;
            SavedWindow kept = window;
            kept.goneAt = goneAt;
            Windows& into = slots[target].windows;
            const std::size_t index = placeBehindNeighbour(into, before.windows, i);
            into.insert(into.begin() + static_cast<std::ptrdiff_t>(index), std::move(kept));
        }
    }
    std::erase_if(slots, [](const SavedSlot& slot) { return slot.windows.empty(); });

    // The slots of the previous save keep their order; new ones follow.
    std::vector<std::string> previousOrder;
    for (const SavedSlot& before : previous->slots)
        if (std::find(previousOrder.begin(), previousOrder.end(), keyOf(before)) == previousOrder.end())
            previousOrder.push_back(keyOf(before));
    const auto rank = [&previousOrder](const SavedSlot& slot) {
        return static_cast<std::size_t>(std::find(previousOrder.begin(), previousOrder.end(), keyOf(slot)) -
                                        previousOrder.begin());
    };
    std::stable_sort(slots.begin(), slots.end(),
                     [&rank](const SavedSlot& a, const SavedSlot& b) { return rank(a) < rank(b); });

    for (SavedSlot& slot : slots) slot.current = shownIndex(slot, keyOf(slot), *previous, shownNow, lastLiveShown);
    lastLiveShown = std::move(shownNow);
    return SavedRegistrations{current.version, std::move(slots)};
}

}  // namespace pivora

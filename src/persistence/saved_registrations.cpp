// Identity and removal over the saved registrations.
#include "persistence/saved_registrations.h"

#include <algorithm>
#include <cstddef>

namespace pivora {

bool SavedWindow::sameProcessStart(const SavedWindow& other) const {
    if (pid != other.pid) return false;
    if (bootStart && other.bootStart) return *bootStart == *other.bootStart;
    return launchTime == other.launchTime && startTimeSource == other.startTimeSource;
}

bool SavedWindow::sameWindow(const SavedWindow& other) const {
    return bundleID == other.bundleID && windowID == other.windowID && sameProcessStart(other);
}

SavedRegistrations SavedRegistrations::removing(const std::vector<SavedWindow>& windows) const {
    const auto isRemoved = [&windows](const SavedWindow& saved) {
        return std::any_of(windows.begin(), windows.end(),
                           [&saved](const SavedWindow& other) { return saved.sameWindow(other); });
    };
    SavedRegistrations result{version, {}};
    for (const SavedSlot& slot : slots) {
        std::optional<SavedWindow> shown;
        if (slot.current >= 0 && static_cast<std::size_t>(slot.current) < slot.windows.size())
            shown = slot.windows[static_cast<std::size_t>(slot.current)];
        SavedSlot kept{slot.display, slot.slot, -1, {}};
        for (const SavedWindow& saved : slot.windows)
            if (!isRemoved(saved)) kept.windows.push_back(saved);
        if (kept.windows.empty()) continue;
        if (shown && !isRemoved(*shown)) {
            const auto found = std::find_if(kept.windows.begin(), kept.windows.end(),
                                            [&shown](const SavedWindow& saved) { return saved.sameWindow(*shown); });
            kept.current = static_cast<int>(found - kept.windows.begin());
        }
        result.slots.push_back(std::move(kept));
    }
    return result;
}

std::string slotKeyText(const std::string& display, int slot) { return display + "|" + std::to_string(slot); }

}  // namespace pivora

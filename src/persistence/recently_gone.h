// The shutdown protection's keep: registered windows that just vanished stay in the saved
// data for two minutes, so that a layout survives every window closing at a shutdown.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "persistence/saved_registrations.h"

namespace pivora {

struct RecentlyGone {
    static constexpr double keepSeconds = 120;

    RecentlyGone() = delete;

    // The saved windows, over all slots, marked gone.
    static int count(const SavedRegistrations& registrations);

    // The document to save: `current` with the windows of `previous` it lacks kept, marked
    // gone, for keepSeconds after they were first missed. `lastLiveShown` (per slot key text,
    // the window the live registrations showed at the last save) is read and replaced.
    // `now` in seconds since 1970.
    static SavedRegistrations keep(const std::optional<SavedRegistrations>& previous, const SavedRegistrations& current,
                                   double now, std::unordered_map<std::string, SavedWindow>& lastLiveShown);
};

}  // namespace pivora

// The saved registrations: for every slot that holds windows, the saved identity of each
// registered window in slot order and which of them the slot shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/processes.h"
#include "display/slot_id.h"

namespace pivora {

// The saved identity of one registered window.
struct SavedWindow {
    std::string bundleID;
    std::int32_t pid = 0;
    // The process start in seconds since 1970: the application's launch date, or the
    // kernel's start time when startTimeSource is "sysctl".
    double launchTime = 0;
    std::uint32_t windowID = 0;                    // the window-server number
    std::optional<std::string> startTimeSource{};  // "sysctl", or none for the launch date
    std::optional<double> goneAt{};                // found gone then, kept by the shutdown protection
    std::optional<std::string> identifiedBy{};     // "exclusion": never restored automatically
    std::optional<std::string> keptBecause{};      // "same-frame stack": kept for a later launch
    // The class of the window (one program runs windows of several kinds); none in older
    // records and for a window that names none.
    std::optional<std::string> windowClass{};
    // The process start in its boot's clock ticks, which no clock step moves; none in older
    // records. Where both sides know it, it decides the process instance, not launchTime.
    std::optional<BootStart> bootStart{};

    // The same process instance under the same pid.
    bool sameProcessStart(const SavedWindow& other) const;
    // The same window of the same process instance; the notes and the class are not compared.
    bool sameWindow(const SavedWindow& other) const;

    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

// One slot that holds windows.
struct SavedSlot {
    std::string display;  // the display identifier
    SlotID slot;
    int current = -1;  // index into windows of the shown window; -1 when none is known
    std::vector<SavedWindow> windows;

    friend bool operator==(const SavedSlot&, const SavedSlot&) = default;
};

// How the maps of saved data name a slot: "<display>|<slot index>".
std::string slotKeyText(const std::string& display, int slot);

struct SavedRegistrations {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    std::vector<SavedSlot> slots;  // in saving order

    // Without the given windows (by sameWindow): a slot left empty is dropped, and the
    // shown index follows its window, -1 when it was removed or was unknown.
    SavedRegistrations removing(const std::vector<SavedWindow>& windows) const;

    friend bool operator==(const SavedRegistrations&, const SavedRegistrations&) = default;
};

}  // namespace pivora

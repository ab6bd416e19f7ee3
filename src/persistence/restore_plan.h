// What the launch restore decided for every saved window: registered again now, kept saved
// for a later launch, or dropped; and, per slot that lost windows, the material of its
// restore candidates. One step of the launch restore road, which the head of
// restore/registration_persistence.h writes down.
#pragma once

#include <string>
#include <vector>

#include "desktop/element.h"
#include "persistence/saved_registrations.h"

namespace pivora {

// One slot as it was saved, for the restore candidates of the windows it lost.
struct SkeletonDraft {
    struct Item {
        SavedWindow record;  // keptBecause may have been set by the plan
        bool lost = false;   // the window is gone
        bool wasCurrent = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::string display;
    int slot = 0;
    std::vector<Item> items;  // in saved order

    friend bool operator==(const SkeletonDraft&, const SkeletonDraft&) = default;
};

struct RestorePlan {
    struct Window {
        SavedWindow saved;
        Element element;  // the live window it was proven to be

        friend bool operator==(const Window&, const Window&) = default;
    };

    // A slot with windows to register now.
    struct Slot {
        std::string display;
        int slot = 0;
        int current = 0;  // index into windows of the window to show
        std::vector<Window> windows;
        bool currentKnown = false;  // the saved shown window itself is among windows

        friend bool operator==(const Slot&, const Slot&) = default;
    };

    std::vector<Slot> restore;     // in saved slot order
    std::vector<SavedSlot> later;  // kept saved for a later launch
    int restoredCount = 0;
    int laterCount = 0;
    int droppedCount = 0;
    std::vector<std::string> lines;  // the log lines of the decisions, in order
    std::vector<SavedSlot> gone;     // found gone, per slot (current 0)
    std::vector<SkeletonDraft> skeleton;
};

}  // namespace pivora

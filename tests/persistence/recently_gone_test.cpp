// The shutdown protection's keep: windows that vanished stay in the saved data, marked gone,
// for two minutes at their place, and a slot whose shown window vanished keeps it as its
// saved shown window until the user switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/recently_gone.h"

namespace pivora {
namespace {

using Shown = std::unordered_map<std::string, SavedWindow>;
constexpr double now = 1'800'000'000;

SavedWindow w(std::uint32_t number) { return {"org.example.Editor", 500, 1'700'000'000.5, number}; }
SavedWindow gone(std::uint32_t number, double at) {
    SavedWindow window = w(number);
    window.goneAt = at;
    return window;
}
SavedSlot slot(std::vector<SavedWindow> windows, int current = 0, int index = 0, std::string display = "D1") {
    return {std::move(display), SlotID{index}, current, std::move(windows)};
}
SavedRegistrations doc(std::vector<SavedSlot> slots) { return {1, std::move(slots)}; }

TEST(RecentlyGoneTest, CountsTheWindowsMarkedGone) {
    EXPECT_EQ(RecentlyGone::count(doc({slot({w(1), gone(2, now)}), slot({gone(3, now)}, 0, 1)})), 2);
    EXPECT_EQ(RecentlyGone::count(doc({})), 0);
}

TEST(RecentlyGoneTest, TheFirstSaveIsKeptAsItIs) {
    const SavedRegistrations current = doc({slot({w(1), w(2)}, 1), slot({w(3)}, -1, 1), slot({w(4)}, 0, 2)});
    Shown shown{{"D9|0", w(9)}};
    EXPECT_EQ(RecentlyGone::keep(std::nullopt, current, now, shown), current);
    // A slot without a known shown window has no entry.
    EXPECT_EQ(shown, (Shown{{"D1|0", w(2)}, {"D1|2", w(4)}}));
}

TEST(RecentlyGoneTest, VanishedWindowsStayAtTheirPlaceForTwoMinutes) {
    const struct {
        const char* name;
        SavedRegistrations previous;
        SavedRegistrations current;
        SavedRegistrations kept;
    } cases[] = {
        {"BehindItsNeighbour", doc({slot({w(1), w(2), w(3)})}), doc({slot({w(1), w(3)})}),
         doc({slot({w(1), gone(2, now), w(3)})})},
        {"AtTheFrontWithoutNeighbour", doc({slot({w(1), w(2)}, 1)}), doc({slot({w(2)})}),
         doc({slot({gone(1, now), w(2)}, 1)})},
        {"BehindTheNearestNeighbourLeft", doc({slot({w(1), w(2), w(3)})}), doc({slot({w(1)})}),
         doc({slot({w(1), gone(2, now), gone(3, now)})})},
        {"StampKeptAtTwoMinutes", doc({slot({w(1), gone(2, now - 120)})}), doc({slot({w(1)})}),
         doc({slot({w(1), gone(2, now - 120)})})},
        {"DroppedAfterTwoMinutes", doc({slot({w(1), gone(2, now - 120.5)})}), doc({slot({w(1)})}), doc({slot({w(1)})})},
        // The same process, number and start again: live, no longer gone.
        {"Reappeared", doc({slot({w(1), gone(2, now - 30)})}), doc({slot({w(1), w(2)})}), doc({slot({w(1), w(2)})})},
        // Moved to another slot: live there, not kept in the old one.
        {"MovedToAnotherSlot", doc({slot({w(1), w(2)})}), doc({slot({w(1)}), slot({w(2)}, 0, 1)}),
         doc({slot({w(1)}), slot({w(2)}, 0, 1)})},
        {"SlotOfVanishedWindowsStays", doc({slot({w(1)}), slot({w(2)}, 0, 1)}), doc({slot({w(2)}, 0, 1)}),
         doc({slot({gone(1, now)}), slot({w(2)}, 0, 1)})},
        {"SlotOfVanishedWindowsDropped", doc({slot({gone(1, now - 121)}), slot({w(2)}, 0, 1)}),
         doc({slot({w(2)}, 0, 1)}), doc({slot({w(2)}, 0, 1)})},
        {"SlotsOfThePreviousSaveFirst", doc({slot({w(1)}), slot({w(2)}, 0, 1)}),
         doc({slot({w(3)}, 0, 2), slot({w(2)}, 0, 1), slot({w(1)})}),
         doc({slot({w(1)}), slot({w(2)}, 0, 1), slot({w(3)}, 0, 2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        EXPECT_EQ(RecentlyGone::keep(c.previous, c.current, now, shown), c.kept);
    }
}

TEST(RecentlyGoneTest, ADroppedSlotLosesItsPlaceInTheSlotOrder) {
    Shown shown;
    const SavedRegistrations dropped = RecentlyGone::keep(doc({slot({gone(1, now - 121)}), slot({w(2)}, 0, 1)}),
                                                          doc({slot({w(2)}, 0, 1)}), now, shown);
    EXPECT_EQ(RecentlyGone::keep(dropped, doc({slot({w(3)}), slot({w(2)}, 0, 1)}), now, shown),
              doc({slot({w(2)}, 0, 1), slot({w(3)})}));
}

// Previously the slot showed window 1, which has vanished; the live slot holds 2 and 3.
TEST(RecentlyGoneTest, TheVanishedShownWindowStaysShownUntilTheUserSwitches) {
    const struct {
        const char* name;
        int previousShown;
        std::optional<SavedWindow> lastLiveShown;
        int liveShown;  // index into the live windows 2 and 3
        int saved;      // index into 1 (gone), 2, 3
    } cases[] = {
        {"LastShownUnknown", 0, std::nullopt, 1, 0},
        {"LastShownWasTheVanishedOne", 0, w(1), 0, 0},
        {"StillShowingTheSameWindow", 0, w(2), 0, 0},
        {"SwitchedSince", 0, w(2), 1, 2},
        {"ShownNowUndetermined", 0, w(2), -1, -1},
        {"LastShownElsewhere", 0, w(7), 1, 0},
        // The previous shown window is live: the live choice is saved.
        {"PreviousShownStillLive", 1, w(2), 1, 2},
        {"PreviousShownUnknown", -1, w(2), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        if (c.lastLiveShown) shown.emplace("D1|0", *c.lastLiveShown);
        const SavedRegistrations kept = RecentlyGone::keep(doc({slot({w(1), w(2), w(3)}, c.previousShown)}),
                                                           doc({slot({w(2), w(3)}, c.liveShown)}), now, shown);
        EXPECT_EQ(kept, doc({slot({gone(1, now), w(2), w(3)}, c.saved)}));
    }
}

TEST(RecentlyGoneTest, TheLiveShownWindowIsRememberedFromSaveToSave) {
    Shown shown;
    SavedRegistrations saved = RecentlyGone::keep(std::nullopt, doc({slot({w(1), w(2), w(3)}, 0)}), now, shown);
    // 1 vanishes and the slot shows 2; then still 2; then the user switches to 3.
    saved = RecentlyGone::keep(saved, doc({slot({w(2), w(3)}, 0)}), now + 1, shown);
    EXPECT_EQ(saved.slots.at(0).current, 0);
    saved = RecentlyGone::keep(saved, doc({slot({w(2), w(3)}, 0)}), now + 2, shown);
    EXPECT_EQ(saved.slots.at(0).current, 0);
    saved = RecentlyGone::keep(saved, doc({slot({w(2), w(3)}, 1)}), now + 3, shown);
    EXPECT_EQ(saved, doc({slot({gone(1, now + 1), w(2), w(3)}, 2)}));
    EXPECT_EQ(shown, (Shown{{"D1|0", w(3)}}));
}

}  // namespace
}  // namespace pivora

// Window identity between saved records, and removing windows from the saved slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/saved_registrations.h"

namespace pivora {
namespace {

// Records from this helper differ in the window number alone and have no optional field set. The
// launch time ends in .25, which a double holds exactly.
SavedWindow saved(std::uint32_t windowID) { return {"org.example.Mail", 300, 1700000000.25, windowID}; }

// Each row changes one field of a copy and states whether it is still the same window. The second
// expectation keeps `==` stricter than `sameWindow`: a note such as `goneAt` leaves the identity
// alone but must still make the records unequal.
TEST(SavedWindowTest, SameWindowIgnoresOnlyTheNotes) {
    // Has no boot ticks, so in this test the launch time decides about the process start. At this
    // size neighbouring doubles lie about 0.00000024 apart, so 1700000000.2500002 is the very next
    // one after .25.
    const SavedWindow base = saved(11);
    const struct {
        const char* name;
        void (*change)(SavedWindow&);
        bool sameWindow;
    } cases[] = {
        {"GoneAt", [](SavedWindow& w) { w.goneAt = 1700000100.0; }, true},
        {"IdentifiedBy", [](SavedWindow& w) { w.identifiedBy = "exclusion"; }, true},
        {"KeptBecause", [](SavedWindow& w) { w.keptBecause = "same-frame stack"; }, true},
        {"BootTicksOnOneSide",
         [](SavedWindow& w) {
             // The base record has no ticks to compare with, so the equal launch times decide and
             // the windows stay the same.
             w.bootStart = BootStart{"boot-1", 4'200};
         },
         true},
        {"BundleID", [](SavedWindow& w) { w.bundleID = "org.example.Files"; }, false},
        {"Pid", [](SavedWindow& w) { w.pid = 301; }, false},
        // Times are compared exactly: a pid reused within a millisecond still differs here.
        {"LaunchTimeLastPlace", [](SavedWindow& w) { w.launchTime = 1700000000.2500002; }, false},
        {"WindowID", [](SavedWindow& w) { w.windowID = 12; }, false},
        {"StartTimeSource", [](SavedWindow& w) { w.startTimeSource = "sysctl"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedWindow changed = base;
        c.change(changed);
        EXPECT_EQ(changed.sameWindow(base), c.sameWindow);
        EXPECT_NE(changed, base) << "every field counts for equality";
    }
}

// When both records have a boot start, it alone settles whether the process is the same: equal
// boot and ticks outweigh launch times 7.5 seconds apart, and 4200 against 4201 outweighs equal
// ones. With ticks on one side only, the launch time is used.
TEST(SavedWindowTest, BootTicksKnownOnBothSidesDecideTheProcessStart) {
    const auto withBoot = [](double launchTime, std::optional<BootStart> boot) {
        SavedWindow window = saved(11);
        window.launchTime = launchTime;
        window.bootStart = std::move(boot);
        return window;
    };
    const BootStart boot{"boot-1", 4'200};
    const struct {
        const char* name;
        SavedWindow other;
        bool sameWindow;
    } cases[] = {
        // The same process saved in two runs between which the wall clock was stepped.
        {"SameTicksOtherLaunchTime", withBoot(1700000007.75, boot), true},
        {"OtherTicksSameLaunchTime", withBoot(1700000000.25, BootStart{"boot-1", 4'201}), false},
        {"OtherBoot", withBoot(1700000000.25, BootStart{"boot-2", 4'200}), false},
        // A record saved before the ticks were: the launch time decides.
        {"OneSideWithoutTicks", withBoot(1700000000.25, std::nullopt), true},
        {"OneSideWithoutTicksOtherLaunchTime", withBoot(1700000007.75, std::nullopt), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked in both directions, because the answer must not depend on which record is the
        // older one, above all when just one side has ticks.
        EXPECT_EQ(withBoot(1700000000.25, boot).sameWindow(c.other), c.sameWindow);
        EXPECT_EQ(c.other.sameWindow(withBoot(1700000000.25, boot)), c.sameWindow);
    }
}

// Removal matches by `sameWindow`, keeps the remaining order and moves `current` along with the
// window it named. With {a, b, c} and current 2, removing a leaves {b, c} and current 1, still c.
TEST(SavedRegistrationsTest, RemovingKeepsOrderAndFollowsTheShownWindow) {
    const SavedWindow a = saved(1), b = saved(2), c = saved(3), elsewhere = saved(4), unknown = saved(9);
    const struct {
        const char* name;
        std::vector<SavedWindow> windows;
        // Index of the shown window; -1 stands for none. An index outside the list, such as 5 of
        // 2, comes back as -1 even when nothing was removed.
        int current;
        std::vector<SavedWindow> removed;
        std::vector<SavedWindow> left;  // empty: the slot is dropped
        // Not read for a row whose `left` is empty, since no slot is expected there.
        int currentAfter;
    } cases[] = {
        {"ShownWindowRemoved", {a, b, c}, 1, {b}, {a, c}, -1},
        {"WindowBeforeTheShownOne", {a, b, c}, 2, {a}, {b, c}, 1},
        {"WindowAfterTheShownOne", {a, b, c}, 0, {c}, {a, b}, 0},
        {"NothingMatches", {a, b}, 1, {unknown}, {a, b}, 1},
        {"ShownUnknown", {a, b}, -1, {a}, {b}, -1},
        {"ShownOutsideTheList", {a, b}, 5, {unknown}, {a, b}, -1},
        // A record that differs only in its notes is the same window.
        {"MatchedBySameWindow",
         {a, b},
         0,
         {[&] {
             SavedWindow n = a;
             n.goneAt = 5.0;
             return n;
         }()},
         {b},
         -1},
        {"OnlyWindow", {a}, 0, {a}, {}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A second slot that none of the removals touch.
        const SavedSlot untouched{"main", SlotID{1}, 0, {elsewhere}};
        const SavedRegistrations before{1, {{"main", SlotID{0}, row.current, row.windows}, untouched}};
        SavedRegistrations expected{1, {}};
        // A slot that loses its last window must vanish and not stay behind with an empty list.
        if (!row.left.empty()) expected.slots.push_back({"main", SlotID{0}, row.currentAfter, row.left});
        expected.slots.push_back(untouched);
        EXPECT_EQ(before.removing(row.removed), expected);
    }
}

// The version is carried over as it is, even one other than 1, and even when the last slot goes
// and the list ends up empty.
TEST(SavedRegistrationsTest, RemovingKeepsTheVersion) {
    const SavedRegistrations before{2, {{"main", SlotID{0}, 0, {saved(1)}}}};
    EXPECT_EQ(before.removing({saved(1)}), (SavedRegistrations{2, {}}));
}

}  // namespace
}  // namespace pivora

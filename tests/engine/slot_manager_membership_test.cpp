// The user's membership edits on the simulated desktop: each keeps every slot's shown
// index on the right window, changes the change counter where it should, and publishes once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registration_fixture.h"

namespace pivora {
namespace {

using Lines = std::vector<std::string>;

class MembershipTest : public RegistrationFixture {
protected:
    const SlotKey hidden{"main", SlotID{2}};  // leftRight has no third slot: "Slot3(hidden)"

    // One application per letter with one untitled window, so labels are the letters;
    // registered in that order. The shown index is set afterwards.
    void fill(const SlotKey& key, const std::string& letters, std::int64_t shown) {
        for (const char letter : letters) {
            const std::string name(1, letter);
            windows_[letter] = openWindow(addApp(nextPid_++, name));
            if (frames.has(key)) {
                registerInto(key, windows_[letter], name, proofOf(windows_[letter], nextPid_ - 1));
            } else {
                registerWindow(key, windows_[letter], name);
            }
        }
        onWorker([&] { model().setCurrent(key, shown); });
    }

    // Rechecks of the registrations made so far have run; lines and snapshots are taken.
    void settle() {
        advance(std::chrono::milliseconds(80));
        takeLines();
        takeSnapshots();
        desktop.clearRequests();
    }

    std::string order(const SlotKey& key) {
        std::string letters;
        for (const auto& name : appNames(key)) letters += name;
        return letters;
    }
    std::string shown(const SlotKey& key) {
        const auto list = entries(key);
        const auto index = current(key);
        return index >= 0 && index < static_cast<std::int64_t>(list.size()) ? list[index]->appName : "";
    }
    SlotModel::EntryPtr entryOf(const SlotKey& key, char letter) {
        for (const auto& entry : entries(key)) {
            if (entry->appName == std::string(1, letter)) return entry;
        }
        ADD_FAILURE() << letter << " is not in the slot";
        return nullptr;
    }
    std::uint32_t window(char letter) { return windows_.at(letter); }

private:
    std::int32_t nextPid_ = 100;
    std::map<char, std::uint32_t> windows_;
};

// ---- Unregistering one window ----

struct RemoveCase {
    const char* name;
    std::int64_t shown;
    char removed;  // '?' for an id no longer registered
    const char* after;
    const char* shownAfter;
    Lines lines;
};

class RemoveTest : public MembershipTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveTest, KeepsTheShownWindowOrPassesItOn) {
    const RemoveCase& c = GetParam();
    fill(left, "ABC", c.shown);
    settle();
    const Uuid id = c.removed == '?' ? Uuid::generate() : entryOf(left, c.removed)->id;
    const auto generation = manager->model().generation();

    onWorker([&] { manager->model().remove(id); });

    EXPECT_EQ(order(left), c.after);
    EXPECT_EQ(shown(left), c.shownAfter);
    EXPECT_EQ(takeLines(), c.lines);
    EXPECT_EQ(takeSnapshots().size(), 1u) << "a stale request is answered too";
    EXPECT_EQ(manager->model().generation(), generation + 1);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{}) << "the window stays where it is";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveTest,
    ::testing::Values(
        RemoveCase{
            "EarlierWindow", 2, 'A', "BC", "C", {"UNREGISTER Left: A", "MODEL Left=[B, ▶C] | Right=[] | invariant=OK"}},
        RemoveCase{"ShownWindowPassesToTheNext",
                   1,
                   'B',
                   "AC",
                   "C",
                   {"UNREGISTER Left: B", "MODEL Left=[A, ▶C] | Right=[] | invariant=OK"}},
        RemoveCase{"ShownLastWindowPassesToTheNewLast",
                   2,
                   'C',
                   "AB",
                   "B",
                   {"UNREGISTER Left: C", "MODEL Left=[A, ▶B] | Right=[] | invariant=OK"}},
        RemoveCase{
            "LaterWindow", 0, 'B', "AC", "A", {"UNREGISTER Left: B", "MODEL Left=[▶A, C] | Right=[] | invariant=OK"}},
        RemoveCase{"NoLongerRegistered", 1, '?', "ABC", "B", {"MODEL Left=[A, ▶B, C] | Right=[] | invariant=OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembershipTest, RemovingTheOnlyWindowLeavesAnEmptySlotShowingIndexZero) {
    fill(left, "A", 0);
    settle();

    const Uuid id = entryOf(left, 'A')->id;
    onWorker([&] { manager->model().remove(id); });

    EXPECT_TRUE(entries(left).empty());
    EXPECT_EQ(current(left), 0);
}

// ---- Moving to a visible slot ----

TEST_F(MembershipTest, MoveRegistersTheWindowAgainInTheTargetWithItsProof) {
    fill(left, "AB", 0);
    fill(right, "C", 0);
    settle();
    const auto moved = entryOf(left, 'A');

    onWorker([&] { manager->registrar().move(moved->id, right, frames); });

    EXPECT_EQ(order(left), "B");
    EXPECT_EQ(shown(left), "B");
    EXPECT_EQ(order(right), "CA");
    EXPECT_EQ(shown(right), "A");
    const auto entry = entryOf(right, 'A');
    EXPECT_NE(entry->id, moved->id);
    EXPECT_EQ(entry->proof, moved->proof);
    EXPECT_EQ(desktop.window(window('A'))->frame, rightFrame);
    EXPECT_EQ(takeLines(),
              (Lines{"REGISTER: window was in Left slot [1], removed before assigning to Right",
                     "  frame A: target (960,0 960x1080) actual (960,0 960x1080) (AXPosition=0/0 AXSize=0)",
                     "REGISTER Right [2] via settings move: A", "MODEL Left=[▶B] | Right=[C, ▶A] | invariant=OK",
                     "IDENTITY: A pid=100 CG#1001 kept (moved between slots)"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);

    // A request that still carries the old id.
    const auto generation = manager->model().generation();
    desktop.clearRequests();
    onWorker([&] { manager->registrar().move(moved->id, left, frames); });
    onWorker([&] { manager->registrar().move(moved->id, left, frames, 0); });
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_EQ(takeSnapshots().size(), 0u);
    EXPECT_EQ(manager->model().generation(), generation);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
}

struct MoveAtCase {
    const char* name;
    const char* target;  // Right's windows before the move
    std::int64_t position;
    const char* after;
    bool reordered;
};

class MoveAtTest : public MembershipTest, public ::testing::WithParamInterface<MoveAtCase> {};

TEST_P(MoveAtTest, PutsTheMovedWindowAtThePositionAndKeepsItShown) {
    const MoveAtCase& c = GetParam();
    fill(left, "A", 0);
    fill(right, c.target, 0);
    settle();

    const Uuid id = entryOf(left, 'A')->id;
    onWorker([&] { manager->registrar().move(id, right, frames, c.position); });

    EXPECT_EQ(order(right), c.after);
    EXPECT_EQ(shown(right), "A");
    EXPECT_EQ(startingWith(takeLines(), "REORDER").size(), c.reordered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Positions, MoveAtTest,
                         ::testing::Values(MoveAtCase{"First", "BCD", 0, "ABCD", true},
                                           MoveAtCase{"Second", "BCD", 1, "BACD", true},
                                           MoveAtCase{"BeforeTheLast", "BCD", 2, "BCAD", true},
                                           MoveAtCase{"AtTheLastIndex", "BCD", 3, "BCDA", false},
                                           MoveAtCase{"BeyondTheEnd", "BCD", 9, "BCDA", false},
                                           MoveAtCase{"Negative", "BCD", -2, "ABCD", true},
                                           MoveAtCase{"IntoAnEmptySlot", "", 0, "A", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembershipTest, ARefusedMoveLeavesTheWindowWhereItWasAndReordersNothing) {
    fill(left, "A", 0);
    fill(right, "BC", 1);
    settle();
    const auto entry = entryOf(left, 'A');
    desktop.setMinimized(window('A'), true);

    onWorker([&] { manager->registrar().move(entry->id, right, frames, 0); });

    EXPECT_EQ(order(left), "A");
    EXPECT_EQ(entryOf(left, 'A')->id, entry->id);
    EXPECT_EQ(order(right), "BC");
    EXPECT_EQ(shown(right), "C");
    EXPECT_EQ(takeLines(), (Lines{"REGISTER Right: rejected A window — minimized",
                                  "IDENTITY: A pid=100 CG#1001 kept (moved between slots)"}));
}

// ---- Moving to a hidden slot ----

struct RelocateCase {
    const char* name;
    const char* hiddenWindows;
    std::int64_t hiddenShown;
    std::optional<std::int64_t> position;
    const char* after;
    const char* shownAfter;
    int placed;  // from 1, as the line says
};

class RelocateTest : public MembershipTest, public ::testing::WithParamInterface<RelocateCase> {};

TEST_P(RelocateTest, MovesTheRegistrationOnlyAndKeepsBothSlotsShowingTheRightWindow) {
    const RelocateCase& c = GetParam();
    fill(left, "AB", 0);
    fill(hidden, c.hiddenWindows, c.hiddenShown);
    settle();
    const auto entry = entryOf(left, 'A');
    const auto proof = entry->proof;
    const auto generation = manager->model().generation();

    onWorker([&] { manager->model().relocateToHidden(entry->id, hidden, c.position); });

    EXPECT_EQ(order(hidden), c.after);
    EXPECT_EQ(shown(hidden), c.shownAfter);
    EXPECT_EQ(order(left), "B");
    EXPECT_EQ(shown(left), "B") << "the next window is the shown one now, without being raised";
    const auto relocated = entryOf(hidden, 'A');
    EXPECT_EQ(relocated, entry) << "the same registration: same id and proof";
    EXPECT_EQ(relocated->proof, proof);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{}) << "the window is neither moved, sized nor raised";
    EXPECT_EQ(startingWith(takeLines(), "RELOCATE"),
              Lines{"RELOCATE Left → Slot3(hidden) [" + std::to_string(c.placed) +
                    "] (membership only, window untouched): A"});
    EXPECT_EQ(takeSnapshots().size(), 1u);
    EXPECT_EQ(manager->model().generation(), generation + 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, RelocateTest,
                         ::testing::Values(RelocateCase{"NoPositionGoesLast", "XYZ", 1, {}, "XYZA", "Y", 4},
                                           RelocateCase{"BeforeTheShownWindow", "XYZ", 1, 0, "AXYZ", "Y", 1},
                                           RelocateCase{"AtTheShownWindow", "XYZ", 1, 1, "XAYZ", "Y", 2},
                                           RelocateCase{"AfterTheShownWindow", "XYZ", 1, 2, "XYAZ", "Y", 3},
                                           RelocateCase{"BeyondTheEnd", "XYZ", 2, 9, "XYZA", "Z", 4},
                                           RelocateCase{"Negative", "XYZ", 0, -3, "AXYZ", "X", 1},
                                           RelocateCase{"IntoAnEmptySlot", "", 0, 5, "A", "A", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembershipTest, RelocatingIntoAVisibleSlotOrAnUnknownIdDoesNothing) {
    fill(left, "A", 0);
    settle();
    const auto generation = manager->model().generation();

    const Uuid id = entryOf(left, 'A')->id;
    onWorker([&] { manager->model().relocateToHidden(id, right, std::nullopt); });
    onWorker([&] { manager->model().relocateToHidden(Uuid::generate(), hidden, std::nullopt); });

    EXPECT_EQ(takeLines(), Lines{"RELOCATE: Right is a visible slot — use move"});
    EXPECT_EQ(order(left), "A");
    EXPECT_EQ(takeSnapshots().size(), 0u);
    EXPECT_EQ(manager->model().generation(), generation);
}

TEST_F(MembershipTest, ARelocatedWindowIsStillWatched) {
    fill(left, "A", 0);
    settle();
    const Uuid id = entryOf(left, 'A')->id;
    onWorker([&] { manager->model().relocateToHidden(id, hidden, std::nullopt); });
    takeLines();

    desktop.close(window('A'));
    onWorker([] {});

    EXPECT_TRUE(entries(hidden).empty()) << "its destroyed notification still reaches the manager";
}

// ---- Unregistering a display, and everything ----

struct UnregisterAllCase {
    const char* name;
    std::string display;
    const char* line;
    std::size_t remaining;  // windows left over all slots
};

class UnregisterAllTest : public MembershipTest, public ::testing::WithParamInterface<UnregisterAllCase> {};

TEST_P(UnregisterAllTest, TakesEveryWindowOfTheDisplayHiddenSlotsIncluded) {
    const SlotKey elsewhere{"display-otherone", SlotID{0}};
    fill(left, "AB", 1);
    fill(right, "C", 0);
    fill(hidden, "D", 0);
    fill(elsewhere, "E", 0);
    settle();
    const auto generation = manager->model().generation();

    onWorker([&] { manager->model().unregisterAll(GetParam().display); });

    EXPECT_EQ(startingWith(takeLines(), "UNREGISTER"), Lines{GetParam().line});
    std::size_t remaining = 0;
    for (const SlotKey& key : {left, right, hidden, elsewhere}) {
        remaining += entries(key).size();
        if (entries(key).empty()) {
            EXPECT_EQ(current(key), 0);
        }
    }
    EXPECT_EQ(remaining, GetParam().remaining);
    EXPECT_EQ(takeSnapshots().size(), 1u);
    EXPECT_EQ(manager->model().generation(), generation + 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, UnregisterAllTest,
                         ::testing::Values(UnregisterAllCase{"MainDisplay", "main",
                                                             "UNREGISTER ALL (display main): 4 window(s)", 1},
                                           // Known only from its registrations: named by its identifier.
                                           UnregisterAllCase{"DisplayThatIsOff", "display-otherone",
                                                             "UNREGISTER ALL (display otherone): 1 window(s)", 4},
                                           UnregisterAllCase{"DisplayWithoutWindows", "display-nothing",
                                                             "UNREGISTER ALL (display nothing): 0 window(s)", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MembershipTest, UnregisterAllNamesTheDisplayAsTheRegistryKnowsIt) {
    MonitorInfo studio;
    studio.id = "display-1-2-3";
    studio.name = "Studio 27";
    studio.isMain = true;
    studio.visibleFrame = Rect{0, 0, 1920, 1080};
    DisplayRegistry::Choices choices;
    choices.enabled = {studio.id};
    registry.configure({studio}, choices);
    takeLines();

    onWorker([&] { manager->model().unregisterAll(studio.id); });

    EXPECT_EQ(startingWith(takeLines(), "UNREGISTER"), Lines{"UNREGISTER ALL (display Studio 27): 0 window(s)"});
}

TEST_F(MembershipTest, ClearAllEmptiesEverySlot) {
    fill(left, "AB", 1);
    fill(right, "C", 0);
    fill(hidden, "D", 0);
    settle();
    const auto generation = manager->model().generation();

    onWorker([&] { manager->model().clearAll(); });

    for (const SlotKey& key : {left, right, hidden}) {
        EXPECT_TRUE(entries(key).empty());
        EXPECT_EQ(current(key), 0);
    }
    EXPECT_EQ(takeLines(), (Lines{"CLEAR ALL", "MODEL Left=[] | Right=[] | invariant=OK"}));
    EXPECT_EQ(takeSnapshots().size(), 1u);
    EXPECT_EQ(manager->model().generation(), generation + 1);
    EXPECT_EQ(desktop.requests(), std::vector<SimRequest>{});
}

}  // namespace
}  // namespace pivora

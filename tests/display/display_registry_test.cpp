// The display model: active displays, the main, settings and keyboard-target displays,
// slot names, key order, slot tables and the slot rectangles of all active displays.
#include "display/display_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display/slot_table.h"

namespace pivora {
namespace {

// Drives one DisplayRegistry through configure() with made-up monitors and reads back its active
// displays, names, keys and slot rectangles. The usual path is to fill `layouts`, call configure,
// which asks layoutFor for the presets, and then query the registry, so a layout has to be written
// before the configure call that should see it. Later tests sort keys by the registry's order and
// list them through SlotTable, which joins the registry's active keys with those written to it.
// The last test reads names from a second thread while the first keeps reconfiguring.
SlotKey key(const std::string& display, int slot) { return SlotKey{display, SlotID{slot}}; }

// Passing nullopt for `visible` makes a connected display without a usable area; its size then
// stays at the default, since it is taken from the rectangle.
MonitorInfo monitor(std::string id, std::string name, std::optional<Rect> visible, bool isMain = false) {
    MonitorInfo m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.visibleFrame = visible;
    if (visible) m.size = visible->size();
    m.isMain = isMain;
    return m;
}

// Alpha is the main display, Beta stands to its right, Gamma to its left.
const MonitorInfo alpha = monitor("display-alpha", "Alpha", Rect{0, 25, 1440, 875}, true);
// Beta starts at x 1440, where Alpha ends, and Gamma ends at -1280 + 1280 = 0, where Alpha starts,
// so the three touch without overlapping. The negative origins make sure that nothing relies on
// coordinates from 0 up.
const MonitorInfo beta = monitor("display-beta", "Beta", Rect{1440, -155, 1920, 1055});
const MonitorInfo gamma = monitor("display-gamma", "Gamma", Rect{-1280, 0, 1280, 1024});

// gtest builds a new fixture for each test, so a test starts with an unconfigured registry and no
// layouts.
class DisplayRegistryTest : public ::testing::Test {
protected:
    // Lets a test spell out only what it varies, and passes on the registry's answer: the previous
    // main display's identifier if the main changed, otherwise nullopt.
    std::optional<std::string> configure(const std::vector<MonitorInfo>& monitors, std::set<std::string> enabled,
                                         std::optional<std::string> settingsSelection = std::nullopt,
                                         std::optional<std::string> keyboardSelection = std::nullopt) {
        return registry.configure(monitors, {.enabled = std::move(enabled),
                                             .layoutFor =
                                                 [this](const std::string& id) {
                                                     // A display without an entry gets the default
                                                     // preset, whose slots the tests below know as Left
                                                     // and Right. find() is used because operator[] would
                                                     // add an entry for each display asked about.
                                                     const auto it = layouts.find(id);
                                                     return it == layouts.end() ? LayoutPreset{} : it->second;
                                                 },
                                             .settingsSelection = std::move(settingsSelection),
                                             .keyboardSelection = std::move(keyboardSelection)});
    }

    DisplayRegistry registry;
    std::map<std::string, LayoutPreset> layouts;
};

// The placeholder has two slots with names and keys but no rectangles, so lookups already work
// while no monitor is known.
TEST_F(DisplayRegistryTest, BeforeConfigurationOnlyThePlaceholderMainIsActive) {
    EXPECT_EQ(registry.activeIDs(), std::vector<std::string>{"main"});
    EXPECT_EQ(registry.activeKeys(), (std::vector{key("main", 0), key("main", 1)}));
    EXPECT_EQ(registry.name(key("main", 0)), "Left");
    EXPECT_EQ(registry.name(key("main", 1)), "Right");
    EXPECT_EQ(registry.keyboardKey(SlotID{1}), key("main", 1));
    EXPECT_TRUE(registry.slotFrameMap().items.empty());
    EXPECT_FALSE(registry.state().temporaryMain);
}

// Slot indexes count from 0 but hidden slots are labelled from 1, so index 2, the first one past a
// two-slot layout, reads as Slot3.
TEST_F(DisplayRegistryTest, MainDisplayAloneHasBareSlotNames) {
    configure({alpha}, {alpha.id});
    EXPECT_EQ(registry.activeIDs(), std::vector{alpha.id});
    EXPECT_EQ(registry.name(key(alpha.id, 0)), "Left");
    EXPECT_EQ(registry.jaName(key(alpha.id, 0)), "左");
    // A slot the layout lacks is hidden, still without a display prefix.
    EXPECT_EQ(registry.name(key(alpha.id, 2)), "Slot3(hidden)");
    EXPECT_EQ(registry.jaName(key(alpha.id, 2)), "スロット3（非表示）");
}

// Two active displays put a label in front of every slot name, hidden ones included. A display
// seen before is labelled by its name even while off. For an identifier never seen, "display-" is
// dropped and eight characters are kept: "display-4268-41136-0" becomes "4268-411". "main" has
// nothing to drop and is short enough to stay whole.
TEST_F(DisplayRegistryTest, SlotNamesCarryTheDisplayNameUnlessMainIsAlone) {
    layouts[beta.id] = LayoutPreset::grid2x2;
    configure({alpha, beta, gamma}, {alpha.id, beta.id});
    // Gamma was connected but is off; "display-4268-41136-0" was never seen.
    struct Row {
        SlotKey key;
        const char* english;
        const char* japanese;
    };
    const Row rows[] = {
        {key(alpha.id, 0), "Alpha:Left", "Alpha 左"},
        {key(beta.id, 0), "Beta:TopLeft", "Beta 左上"},
        {key(beta.id, 3), "Beta:BottomRight", "Beta 右下"},
        {key(alpha.id, 3), "Alpha:Slot4(hidden)", "Alpha スロット4（非表示）"},
        {key(gamma.id, 0), "Gamma:Slot1(hidden)", "Gamma スロット1（非表示）"},
        {key("display-4268-41136-0", 1), "4268-411:Slot2(hidden)", "4268-411 スロット2（非表示）"},
        {key("main", 0), "main:Slot1(hidden)", "main スロット1（非表示）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english);
        EXPECT_EQ(registry.name(row.key), row.english);
        EXPECT_EQ(registry.jaName(row.key), row.japanese);
    }
}

// Being the only active display is not enough to lose the prefix; it must be the main one too.
// Alpha is the main display here but off, so its slots count as hidden.
TEST_F(DisplayRegistryTest, OneActiveDisplayThatIsNotMainIsPrefixed) {
    configure({alpha, beta}, {beta.id});
    EXPECT_EQ(registry.activeIDs(), std::vector{beta.id});
    EXPECT_EQ(registry.name(key(beta.id, 1)), "Beta:Right");
    EXPECT_EQ(registry.name(key(alpha.id, 0)), "Alpha:Slot1(hidden)");
}

// The limit of eight counts characters, not bytes. The expected label takes 24 bytes in UTF-8, and
// a cut after eight bytes would fall inside the third character. A shorter rest such as "ab" is
// kept whole.
TEST_F(DisplayRegistryTest, LabelOfAnUnknownDisplayNeverCutsACharacter) {
    EXPECT_EQ(registry.name(key("display-モニター左側の大きい画面", 0)), "モニター左側の大:Slot1(hidden)");
    EXPECT_EQ(registry.name(key("display-ab", 0)), "ab:Slot1(hidden)");
}

// The first four members after the name go into configure, the others are the state expected
// afterwards. In the rows, {} in a selection's place means that nothing was chosen.
struct SelectionRow {
    const char* name;
    std::vector<MonitorInfo> monitors;
    std::set<std::string> enabled;
    std::optional<std::string> settingsSelection;
    std::optional<std::string> keyboardSelection;
    std::vector<std::string> active;
    std::string settingsID;
    std::string keyboardID;
    bool temporaryMain;
};

TEST_F(DisplayRegistryTest, ActiveSettingsAndKeyboardTargetDisplays) {
    const MonitorInfo alphaWithoutArea = monitor(alpha.id, "Alpha", std::nullopt, true);
    // The settings display is the chosen one if active, otherwise the main one, even when that is
    // off. The keyboard display is the chosen one if active, then the main one if active, then the
    // first active one: with Alpha chosen but only Beta and Gamma enabled, settings stay on Alpha
    // and the keyboard goes to Beta. temporaryMain is true only where no enabled display can be
    // used and the main one has an area to stand in with.
    const SelectionRow rows[] = {
        {"all enabled, nothing chosen",
         {alpha, beta, gamma},
         {alpha.id, beta.id, gamma.id},
         {},
         {},
         {alpha.id, beta.id, gamma.id},
         alpha.id,
         alpha.id,
         false},
        {"chosen displays that are active",
         {alpha, beta, gamma},
         {alpha.id, beta.id, gamma.id},
         gamma.id,
         beta.id,
         {alpha.id, beta.id, gamma.id},
         gamma.id,
         beta.id,
         false},
        {"active list follows the monitors' order, not the set's",
         {alpha, gamma, beta},
         {beta.id, gamma.id},
         {},
         {},
         {gamma.id, beta.id},
         alpha.id,
         gamma.id,
         false},
        {"chosen displays disabled, main disabled too",
         {alpha, beta, gamma},
         {beta.id, gamma.id},
         alpha.id,
         alpha.id,
         {beta.id, gamma.id},
         alpha.id,
         beta.id,
         false},
        {"chosen displays disabled, main active",
         {alpha, beta},
         {alpha.id},
         beta.id,
         beta.id,
         {alpha.id},
         alpha.id,
         alpha.id,
         false},
        {"chosen displays not connected",
         {alpha, beta},
         {alpha.id, beta.id, "display-gone"},
         "display-gone",
         "display-gone",
         {alpha.id, beta.id},
         alpha.id,
         alpha.id,
         false},
        {"enabled but without area is never active",
         {alpha, monitor("display-zero", "Z", std::nullopt)},
         {alpha.id, "display-zero"},
         "display-zero",
         "display-zero",
         {alpha.id},
         alpha.id,
         alpha.id,
         false},
        {"all disabled: the main display stands in",
         {alpha, beta},
         {},
         beta.id,
         beta.id,
         {alpha.id},
         alpha.id,
         alpha.id,
         true},
        {"enabled displays unplugged: the main display stands in",
         {alpha},
         {beta.id},
         {},
         {},
         {alpha.id},
         alpha.id,
         alpha.id,
         true},
        {"all disabled and the main display has no area",
         {alphaWithoutArea, beta},
         {},
         {},
         beta.id,
         {alpha.id},
         alpha.id,
         alpha.id,
         false},
        {"no display connected", {}, {alpha.id}, alpha.id, alpha.id, {"main"}, "main", "main", false},
    };
    // The rows share one registry, so each configure call also has to replace whatever the row
    // before it left behind.
    for (const SelectionRow& row : rows) {
        SCOPED_TRACE(row.name);
        configure(row.monitors, row.enabled, row.settingsSelection, row.keyboardSelection);
        const DisplayRegistry::State state = registry.state();
        EXPECT_EQ(state.activeIDs, row.active);
        EXPECT_EQ(state.settingsID, row.settingsID);
        EXPECT_EQ(state.keyboardID, row.keyboardID);
        EXPECT_EQ(state.temporaryMain, row.temporaryMain);
    }
}

TEST_F(DisplayRegistryTest, EnablingAConnectedDisplayEndsTheTemporaryMain) {
    configure({alpha, beta}, {});
    ASSERT_TRUE(registry.state().temporaryMain);
    configure({alpha, beta}, {beta.id});
    EXPECT_FALSE(registry.state().temporaryMain);
    EXPECT_EQ(registry.activeIDs(), std::vector{beta.id});
}

// An enabled main display without an area is still listed with its slots, so keys and names keep
// working, but there is nothing to compute rectangles from.
TEST_F(DisplayRegistryTest, WithoutAnyScreenTheMainHasSlotsButNoRectangles) {
    configure({monitor(alpha.id, "Alpha", std::nullopt, true)}, {alpha.id});
    EXPECT_EQ(registry.activeKeys(), (std::vector{key(alpha.id, 0), key(alpha.id, 1)}));
    EXPECT_EQ(registry.name(key(alpha.id, 0)), "Left");
    EXPECT_TRUE(registry.slotFrameMap().items.empty());
}

// Each call is compared with the one before it, so the order of these lines matters. An identifier
// comes back only when a real main display was replaced or lost; on the first configuration and
// after a time without displays there is no earlier main to report.
TEST_F(DisplayRegistryTest, ConfigureReportsThePreviousMainWhenTheMainChanges) {
    const MonitorInfo betaAsMain = monitor(beta.id, "Beta", beta.visibleFrame, true);
    const MonitorInfo alphaAsSecond = monitor(alpha.id, "Alpha", alpha.visibleFrame, false);

    EXPECT_EQ(configure({alpha, beta}, {alpha.id}), std::nullopt) << "first configuration";
    EXPECT_EQ(configure({alpha, beta}, {alpha.id, beta.id}), std::nullopt) << "same main";
    EXPECT_EQ(configure({betaAsMain, alphaAsSecond}, {alpha.id}), alpha.id) << "main moved to Beta";
    EXPECT_EQ(registry.state().mainID, beta.id);
    EXPECT_EQ(configure({}, {alpha.id}), beta.id) << "every display unplugged";
    EXPECT_EQ(configure({alpha}, {alpha.id}), std::nullopt) << "first display after none";
}

TEST_F(DisplayRegistryTest, NamesAndLayoutsOfUnpluggedDisplaysRemain) {
    layouts[beta.id] = LayoutPreset::threeRows;
    configure({alpha, beta}, {alpha.id, beta.id});
    // Emptied so that Beta's preset can only come from what the registry remembers, not from
    // layoutFor.
    layouts.clear();
    configure({alpha}, {alpha.id, beta.id});

    EXPECT_EQ(registry.preset(beta.id), LayoutPreset::threeRows);
    EXPECT_EQ(registry.name(key(beta.id, 2)), "Beta:Slot3(hidden)");
    const DisplayRegistry::State state = registry.state();
    EXPECT_EQ(state.names.at(beta.id), "Beta");
    // Names and presets outlive the connection, but frames and screen numbers describe connected
    // displays only, so a stale rectangle cannot be used.
    EXPECT_FALSE(state.visibleFrames.contains(beta.id));
    EXPECT_FALSE(state.screenNumbers.contains(beta.id));
    // A display never configured has no remembered preset and falls back to the two-slot layout.
    EXPECT_EQ(registry.preset("display-never-seen"), LayoutPreset::leftRight);
}

// A key exists for indexes from 0 up to the slot count less one. Beta's first layout has two
// slots, so index 2 gives nothing until the layout with three columns is configured; then 3 is the
// first index too high.
TEST_F(DisplayRegistryTest, KeyboardKeyExistsOnlyForSlotsOfTheTargetLayout) {
    configure({alpha, beta}, {alpha.id, beta.id}, {}, beta.id);
    EXPECT_EQ(registry.keyboardKey(SlotID{1}), key(beta.id, 1));
    EXPECT_EQ(registry.keyboardKey(SlotID{2}), std::nullopt);

    layouts[beta.id] = LayoutPreset::threeColumns;
    configure({alpha, beta}, {alpha.id, beta.id}, {}, beta.id);
    EXPECT_EQ(registry.keyboardKey(SlotID{2}), key(beta.id, 2));
    EXPECT_EQ(registry.keyboardKey(SlotID{3}), std::nullopt);
    // A negative index has to fail as well, so a check against the upper bound alone is not
    // enough.
    EXPECT_EQ(registry.keyboardKey(SlotID{-1}), std::nullopt);
}

TEST_F(DisplayRegistryTest, SettingsSlotsFollowTheSettingsDisplaysLayout) {
    layouts[beta.id] = LayoutPreset::grid2x2;
    layouts[alpha.id] = LayoutPreset::fullScreen;
    configure({alpha, beta}, {alpha.id, beta.id}, beta.id);
    EXPECT_EQ(registry.settingsSlots(), (std::vector{SlotID{0}, SlotID{1}, SlotID{2}, SlotID{3}}));
    // Without a selection the settings display falls back to Alpha, whose full-screen layout has a
    // single slot.
    configure({alpha, beta}, {alpha.id, beta.id});
    EXPECT_EQ(registry.settingsSlots(), std::vector{SlotID{0}});
}

// An active display's position is its index in the active list, which follows the monitors and not
// the enabled set. Inactive ones come after it, within a span of 1000 positions: with two active
// displays that is 2 to 1001.
TEST_F(DisplayRegistryTest, ActiveDisplaysSortBeforeInactiveOnes) {
    configure({alpha, beta, gamma}, {beta.id, alpha.id});
    EXPECT_EQ(registry.order(alpha.id), 0);
    EXPECT_EQ(registry.order(beta.id), 1);
    for (const std::string& id : {gamma.id, std::string("display-x"), std::string("main")}) {
        SCOPED_TRACE(id);
        EXPECT_GE(registry.order(id), 2);
        EXPECT_LT(registry.order(id), 1002);
        // The position must not change between calls, because a sort whose comparison gives
        // changing answers has undefined behaviour.
        EXPECT_EQ(registry.order(id), registry.order(id));
    }
}

TEST_F(DisplayRegistryTest, KeysSortByActiveDisplayThenSlotWithInactiveDisplaysLast) {
    layouts[beta.id] = LayoutPreset::threeColumns;
    configure({alpha, beta, gamma}, {alpha.id, beta.id});
    std::vector<SlotKey> keys{key("display-x", 1), key(beta.id, 2),     key(gamma.id, 1),
                              key(alpha.id, 1),    key("display-x", 0), key(beta.id, 0),
                              key(gamma.id, 0),    key(alpha.id, 0),    key(beta.id, 1)};
    std::ranges::sort(keys, registry.keyOrder());

    // Alpha's two slots and Beta's three make up the first five keys.
    const std::vector<SlotKey> active(keys.begin(), keys.begin() + 5);
    EXPECT_EQ(active,
              (std::vector{key(alpha.id, 0), key(alpha.id, 1), key(beta.id, 0), key(beta.id, 1), key(beta.id, 2)}));
    // The inactive displays come after, in some order, each with its slots together and in order.
    const std::vector<SlotKey> inactive(keys.begin() + 5, keys.end());
    // Both orders of the two groups are accepted, since the test fixes only that inactive displays
    // stay grouped, not which of them comes first.
    const std::vector<SlotKey> xFirst{key("display-x", 0), key("display-x", 1), key(gamma.id, 0), key(gamma.id, 1)};
    const std::vector<SlotKey> gammaFirst{key(gamma.id, 0), key(gamma.id, 1), key("display-x", 0), key("display-x", 1)};
    EXPECT_TRUE(inactive == xFirst || inactive == gammaFirst);
}

TEST_F(DisplayRegistryTest, InactiveDisplaysSharingAPositionStayGrouped) {
    // Only "a" is active, so the "display-" identifiers tried below are all inactive.
    const SlotKeyOrder order({"a"});
    // Find two inactive identifiers that share a position.
    std::map<int, std::string> byPosition;
    std::string first, second;
    // With inactive positions limited to a span of 1000, two identifiers must share one by the
    // 1001st at the latest, so the loop ends.
    for (int i = 0; second.empty(); ++i) {
        const std::string id = "display-" + std::to_string(i);
        const auto [it, inserted] = byPosition.emplace(order.position(id), id);
        // emplace leaves the map alone when the position is taken and returns the entry already
        // there, so `it->second` is the earlier identifier and `id` the one that collided with it.
        if (!inserted) std::tie(first, second) = std::pair(it->second, id);
    }
    std::vector<SlotKey> keys{key(second, 0), key(first, 1), key(second, 1), key(first, 0)};
    std::ranges::sort(keys, order);
    // Equal positions are told apart by identifier, the smaller string first. Without that, the
    // keys would mix by slot: slot 0 of both displays, then slot 1 of both. std::minmax returns
    // references here, which stay valid because `first` and `second` live to the end of the test.
    const auto [low, high] = std::minmax(first, second);
    EXPECT_EQ(keys, (std::vector{key(low, 0), key(low, 1), key(high, 0), key(high, 1)}));
}

TEST_F(DisplayRegistryTest, SlotTableListsVisibleSlotsAndTheKeysItHolds) {
    configure({alpha, beta}, {alpha.id, beta.id});
    SlotTable<std::vector<int>> table;
    EXPECT_EQ(table.allKeys(registry), registry.activeKeys());

    EXPECT_TRUE(table[key(beta.id, 1)].empty()) << "never written: the fallback";
    table.set(key(gamma.id, 2), {});  // the fallback value, written: listed from now on
    table.set(key(beta.id, 1), {7});
    EXPECT_EQ(table[key(beta.id, 1)], std::vector{7});
    // Beta's slot 1 is both active and written, yet is listed once. Gamma is off, so its slot 2
    // appears only because it was written, and it sorts after the active keys.
    EXPECT_EQ(table.allKeys(registry),
              (std::vector{key(alpha.id, 0), key(alpha.id, 1), key(beta.id, 0), key(beta.id, 1), key(gamma.id, 2)}));
}

// Writing one slot changes that slot alone; its neighbour still reads the fallback of -1.
TEST_F(DisplayRegistryTest, SlotTableReadsTheFallbackItWasGiven) {
    SlotTable<int> shown(-1);
    EXPECT_EQ(shown[key("main", 0)], -1);
    shown.set(key("main", 0), 3);
    EXPECT_EQ(shown[key("main", 0)], 3);
    EXPECT_EQ(shown[key("main", 1)], -1);
}

// Alpha's width of 1440 splits into two halves of 720, the second starting at x 720 with y still
// at 25. Gamma's height of 1024 splits into two of 512. Beta is connected but off, so it adds no
// rectangle, and the items follow the order of the active displays.
TEST_F(DisplayRegistryTest, SlotFrameMapCoversEveryActiveDisplayInOrder) {
    layouts[gamma.id] = LayoutPreset::topBottom;
    configure({alpha, beta, gamma}, {alpha.id, gamma.id});
    const SlotFrames frames = registry.slotFrameMap();
    EXPECT_EQ(frames.items, (std::vector<SlotFrames::Item>{
                                {key(alpha.id, 0), {0, 25, 720, 875}},
                                {key(alpha.id, 1), {720, 25, 720, 875}},
                                {key(gamma.id, 0), {-1280, 0, 1280, 512}},
                                {key(gamma.id, 1), {-1280, 512, 1280, 512}},
                            }));
}

TEST_F(DisplayRegistryTest, LayoutForMayReadTheRegistry) {
    // Regression: layoutFor used to run under the registry's lock, so a reader deadlocked.
    registry.configure({alpha}, {.enabled = {alpha.id},
                                 .layoutFor =
                                     [this](const std::string& id) {
                                         // While configure is still collecting layouts, the
                                         // registry answers from its earlier state. Alpha has not
                                         // been seen yet, so preset gives leftRight and the
                                         // function returns grid2x2, the value checked below.
                                         return registry.preset(id) == LayoutPreset::leftRight
                                                    ? LayoutPreset::grid2x2
                                                    : LayoutPreset::leftRight;
                                     },
                                 .settingsSelection = std::nullopt,
                                 .keyboardSelection = std::nullopt});
    EXPECT_EQ(registry.preset(alpha.id), LayoutPreset::grid2x2);
}

TEST_F(DisplayRegistryTest, ReadersSeeOneWholeConfiguration) {
    // Alternates between Alpha alone with grid2x2 and Alpha beside Beta with leftRight; a
    // name mixing the two ("Left", "Alpha:TopLeft") would come from a torn read.
    const auto configureRound = [this](int round) {
        // Even rounds should show "TopLeft", with no prefix because the main display is alone, and
        // odd rounds "Alpha:Left". The reader never touches `layouts`, so only the registry is
        // shared between the configuring thread and the reader.
        const bool alone = round % 2 == 0;
        layouts[alpha.id] = alone ? LayoutPreset::grid2x2 : LayoutPreset::leftRight;
        configure({alpha, beta}, alone ? std::set{alpha.id} : std::set{alpha.id, beta.id});
    };
    // Runs before the reader starts, because an unconfigured registry does not know Alpha and
    // would answer "alpha:Slot1(hidden)", which the check at the end rejects.
    configureRound(0);
    std::atomic<bool> done = false;
    std::set<std::string> seen;
    std::thread reader([&] {
        while (!done) seen.insert(registry.name(key(alpha.id, 0)));
    });
    for (int round = 1; round <= 2000; ++round) configureRound(round);
    done = true;
    // Once joined, the reader no longer writes to `seen`, so the set can be read without a lock.
    // The expectations wait until here because leaving the test early with the thread still
    // joinable would end the program in std::thread's destructor.
    reader.join();
    for (const std::string& name : seen) {
        EXPECT_TRUE(name == "TopLeft" || name == "Alpha:Left") << name;
    }
}

}  // namespace
}  // namespace pivora

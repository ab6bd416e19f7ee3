// The settings store's per-display settings: displays seen for the first time, ON/OFF with
// the last-ON rule, layouts, the move to display model 2, and the keyboard-target and
// settings displays.
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "settings_store_fixture.h"

namespace pivora {
namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;
using Ids = std::set<std::string>;

// Only alpha is marked as the main display, which matters wherever a main display has to stand in
// for a missing choice.
const MonitorInfo alpha = monitor("display-alpha", "Alpha", true);
const MonitorInfo beta = monitor("display-beta", "Beta");

TEST_F(SettingsStoreTest, AFirstLaunchSwitchesEveryConnectedDisplayOn) {
    // The first list holds the connected displays. The second names displays that have
    // registrations, and here it is empty.
    store().noteConnectedMonitors({alpha.id, beta.id}, {});
    EXPECT_EQ(store().knownMonitors(), (Ids{alpha.id, beta.id}));
    EXPECT_EQ(store().enabledMonitors(), (Ids{alpha.id, beta.id}));
    EXPECT_EQ(file()["knownMonitors"], Json::parse(R"(["display-alpha", "display-beta"])"));
    EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-alpha", "display-beta"])"));
    EXPECT_EQ(lines(), (Lines{"MONITORS: first seen display-alpha — ON (default for a new display)",
                              "MONITORS: first seen display-beta — ON (default for a new display)"}));
    // The set of ON displays has changed, yet no hook is called: noting displays is silent apart
    // from the log, unlike setEnabled.
    EXPECT_TRUE(hooks.empty());
}

// At start-up the migration runs first and switches the main display on with its layout,
// so that display then counts as one with saved settings.
TEST_F(SettingsStoreTest, AtAFirstStartUpTheMigratedMainDisplayKeepsItsSetting) {
    // With no file yet, the migration itself switches alpha on and stores its layout. Its log line
    // is then dropped, so that only the lines about first-seen displays are compared below.
    store().migrateDisplayModelIfNeeded(alpha.id);
    forgetSoFar();
    store().noteConnectedMonitors({alpha.id, beta.id}, {});
    EXPECT_EQ(store().enabledMonitors(), (Ids{alpha.id, beta.id}));
    EXPECT_EQ(lines(), (Lines{"MONITORS: first seen display-alpha — saved setting kept (ON)",
                              "MONITORS: first seen display-beta — ON (default for a new display)"}));
}

TEST_F(SettingsStoreTest, AnEarlierVersionsUserGetsTheOldLayoutOnTheMainDisplayAndNoOtherDisplayOn) {
    // The stored displayModelVersion marks the displays as set up before, although the file has no
    // knownMonitors yet. In that state the displays are recorded as known and their ON/OFF state
    // is left alone.
    config.writeDefaults(R"({"displayModelVersion": 1, "mouseMode": "option", "layoutPreset": "threeColumns"})");
    // This first use creates the store, so the flag reflects the file before the migration adds an
    // enabledMonitors entry of its own.
    ASSERT_TRUE(store().hadDisplaySettingsAtLaunch());
    store().migrateDisplayModelIfNeeded(alpha.id);
    // display-gamma is not connected and appears only through its registrations, yet it is
    // recorded as known. That makes the three displays counted in the log line.
    store().noteConnectedMonitors({alpha.id, beta.id}, {"display-gamma"});
    EXPECT_EQ(store().layout(alpha), LayoutPreset::threeColumns);
    EXPECT_EQ(store().enabledMonitors(), Ids{alpha.id});
    EXPECT_EQ(store().knownMonitors(), (Ids{alpha.id, beta.id, "display-gamma"}));
    EXPECT_EQ(file()["knownMonitors"], Json::parse(R"(["display-alpha", "display-beta", "display-gamma"])"));
    EXPECT_EQ(lines(), (Lines{"DISPLAY MODEL V2: migrated (version 1 → 2) main=display-alpha layout none → "
                              "threeColumns (from layoutPreset) enabled added; other displays unchanged",
                              "MONITORS: known displays recorded from the existing settings (3) — ON/OFF unchanged"}));
    EXPECT_TRUE(hooks.empty());

    // From then on a display connected for the first time is switched on.
    forgetSoFar();
    // The file now has knownMonitors, so the new store can tell delta, which is missing from it,
    // from beta, which is known and stays OFF.
    relaunch().noteConnectedMonitors({alpha.id, beta.id, "display-delta"}, {});
    EXPECT_EQ(store().enabledMonitors(), (Ids{alpha.id, "display-delta"}));
    EXPECT_EQ(lines(), Lines{"MONITORS: first seen display-delta — ON (default for a new display)"});
}

// No display was ever switched OFF before a first launch, whatever else the file holds.
TEST_F(SettingsStoreTest, AFileWrittenBeforeTheFirstLaunchLeavesEveryDisplayOn) {
    // None of these files holds displayModelVersion or enabledMonitors, the two entries that mark
    // the displays as set up before.
    const std::pair<const char*, const char*> cases[] = {
        {"shortcuts", R"({"hotkeys": "{}"})"},
        {"modes", R"({"mouseMode": "option", "monitorSwitchMode": "off", "dragKey": "shift+command"})"},
        {"a layout", R"({"monitorLayouts": {"display-beta": "grid2x2"}})"},
        {"registrations", R"({"registrations": "[]"})"},
    };
    for (const auto& [name, document] : cases) {
        SCOPED_TRACE(name);
        config.writeDefaults(document);
        // The relaunch is needed in each round, because an existing store would still hold the
        // values of the previous case. The calls to store() below then return this new one.
        relaunch().migrateDisplayModelIfNeeded(alpha.id);
        forgetSoFar();
        // Beta is passed as having registrations, and in one case it has a saved layout as well.
        // Either would keep it OFF if the displays had been set up before, but at a first launch
        // it still goes ON.
        store().noteConnectedMonitors({alpha.id, beta.id}, {beta.id});
        EXPECT_EQ(store().enabledMonitors(), (Ids{alpha.id, beta.id}));
        EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-alpha", "display-beta"])"));
        EXPECT_EQ(lines(), (Lines{"MONITORS: first seen display-alpha — saved setting kept (ON)",
                                  "MONITORS: first seen display-beta — ON (default for a new display)"}));
    }
}

TEST_F(SettingsStoreTest, ANewDisplayWithSavedSettingsOrRegistrationsKeepsItsState) {
    // The file and the call below give each new display a different trace: beta a layout, gamma a
    // registration, delta a place among the ON displays, and epsilon nothing at all. Only epsilon
    // gets the default. Alpha is already known and so gets no log line.
    config.writeDefaults(R"({"knownMonitors": ["display-alpha"],
        "enabledMonitors": ["display-alpha", "display-delta"], "monitorLayouts": {"display-beta": "fullScreen"}})");
    store().noteConnectedMonitors({alpha.id, beta.id, "display-gamma", "display-delta", "display-epsilon"},
                                  {"display-gamma"});
    EXPECT_EQ(store().enabledMonitors(), (Ids{alpha.id, "display-delta", "display-epsilon"}));
    EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-alpha", "display-delta", "display-epsilon"])"));
    // Alpha was known before, and the four new displays join it whether they ended up ON or OFF.
    EXPECT_EQ(file()["knownMonitors"].size(), 5u);
    // The lines follow the order of the connected list passed in, while the arrays in the file are
    // sorted by id.
    EXPECT_EQ(lines(), (Lines{"MONITORS: first seen display-beta — saved setting kept (OFF)",
                              "MONITORS: first seen display-gamma — saved setting kept (OFF)",
                              "MONITORS: first seen display-delta — saved setting kept (ON)",
                              "MONITORS: first seen display-epsilon — ON (default for a new display)"}));
}

TEST_F(SettingsStoreTest, KnownDisplaysAreNotRecordedAgain) {
    // Alpha is known and OFF, and nothing else is ON. A known display is not switched on again,
    // even when that leaves no display ON.
    config.writeDefaults(R"({"knownMonitors": ["display-alpha"], "enabledMonitors": []})");
    store().noteConnectedMonitors({alpha.id}, {});
    EXPECT_TRUE(store().enabledMonitors().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(SettingsStoreTest, TheLastConnectedOnDisplayCannotBeSwitchedOff) {
    // The fixture's connectedMonitorIDs hook answers with this list, and setEnabled relies on it
    // to find out whether a display is the last one.
    connected = {alpha.id, beta.id};
    config.writeDefaults(R"({"enabledMonitors": ["display-alpha"]})");
    // A refusal leaves the set, the file and the hooks untouched. The log line is its only trace.
    store().setEnabled(false, alpha);
    EXPECT_EQ(store().enabledMonitors(), Ids{alpha.id});
    EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-alpha"])"));
    EXPECT_EQ(lines(), Lines{"SETTINGS: refused OFF for Alpha (last connected ON display)"});
    EXPECT_TRUE(hooks.empty());

    forgetSoFar();
    // Once beta is ON, alpha may go OFF. The second OFF finds alpha already OFF, so the last-ON
    // rule does not apply; the call is still logged and still calls the hook.
    store().setEnabled(true, beta);
    store().setEnabled(false, alpha);
    store().setEnabled(false, alpha);
    EXPECT_EQ(store().enabledMonitors(), Ids{beta.id});
    EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-beta"])"));
    EXPECT_EQ(lines(), (Lines{"SETTINGS: Beta (display-beta) Pivora ON", "SETTINGS: Alpha (display-alpha) Pivora OFF",
                              "SETTINGS: Alpha (display-alpha) Pivora OFF"}));
    EXPECT_EQ(hooks, (Lines{"displays", "displays", "displays"}));
}

TEST_F(SettingsStoreTest, OnlyAConnectedOnDisplayCanBeTheLastOne) {
    // Gamma is ON in the settings but not connected in the first three checks, so it neither
    // counts as the last display nor saves alpha from being it. In the fourth check it is
    // connected, and alpha is no longer alone. Beta is connected but OFF, so it cannot be the last
    // ON display either.
    config.writeDefaults(R"({"enabledMonitors": ["display-alpha", "display-gamma"]})");
    EXPECT_FALSE(store().isLastConnectedEnabled("display-gamma", {alpha.id}));
    EXPECT_TRUE(store().isLastConnectedEnabled(alpha.id, {alpha.id, beta.id}));
    EXPECT_FALSE(store().isLastConnectedEnabled(beta.id, {alpha.id, beta.id}));
    EXPECT_FALSE(store().isLastConnectedEnabled(alpha.id, {alpha.id, "display-gamma"}));
}

TEST_F(SettingsStoreTest, ALayoutIsStoredForOffDisplaysTooAndTheLineSaysWhetherItApplies) {
    config.writeDefaults(R"({"enabledMonitors": ["display-alpha"]})");
    store().setLayout(LayoutPreset::grid2x2, alpha);
    store().setLayout(LayoutPreset::threeRows, beta);
    // Storing the same layout again is not skipped: it logs and calls the hook a second time.
    store().setLayout(LayoutPreset::threeRows, beta);
    EXPECT_EQ(store().layout(beta), LayoutPreset::threeRows);
    // A display without a stored layout reads as leftRight, and asking for it adds no entry to the
    // file.
    EXPECT_EQ(store().layout(monitor("display-gamma", "Gamma")), LayoutPreset::leftRight);
    EXPECT_EQ(file()["monitorLayouts"], Json::parse(R"({"display-alpha": "grid2x2", "display-beta": "threeRows"})"));
    EXPECT_EQ(lines(), (Lines{"SETTINGS: layout for Alpha (display-alpha) = grid2x2 (applied)",
                              "SETTINGS: layout for Beta (display-beta) = threeRows (saved only)",
                              "SETTINGS: layout for Beta (display-beta) = threeRows (saved only)"}));
    EXPECT_EQ(hooks, (Lines{"displays", "displays", "displays"}));
}

TEST_F(SettingsStoreTest, ChoosingTheCurrentKeyboardTargetOnlyFlashesIt) {
    // A new choice is stored and logged, and the displays hook comes before the keyboardTarget
    // hook. Choosing the same display again leaves out everything but the last hook.
    store().chooseKeyboardTarget(beta.id);
    EXPECT_EQ(file()["keyboardTargetDisplay"], "display-beta");
    EXPECT_EQ(lines(), Lines{"SETTINGS: keyboard target = display-beta"});
    EXPECT_EQ(hooks, (Lines{"displays", "keyboardTarget"}));

    forgetSoFar();
    store().chooseKeyboardTarget(beta.id);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(hooks, Lines{"keyboardTarget"});
}

TEST_F(SettingsStoreTest, TheSettingsDisplayIsStoredOnlyWhenItChanges) {
    // The second call changes nothing and leaves no line and no hook, so two entries are expected
    // below for the three calls.
    store().setSettingsMonitorID(beta.id);
    store().setSettingsMonitorID(beta.id);
    EXPECT_EQ(file()["settingsMonitorID"], "display-beta");
    // Clearing the choice removes the entry from the file instead of storing a null, and the log
    // calls this state "main".
    store().setSettingsMonitorID(std::nullopt);
    EXPECT_FALSE(file().contains("settingsMonitorID"));
    EXPECT_EQ(lines(), (Lines{"SETTINGS: monitor = display-beta", "SETTINGS: monitor = main"}));
    EXPECT_EQ(hooks, (Lines{"displays", "displays"}));
}

TEST_F(SettingsStoreTest, TheKeyboardTargetMustBeActiveWhileTheSettingsDisplayNeedNot) {
    const std::vector<MonitorInfo> both{alpha, beta};
    // The store was given this same registry by the fixture, so each new configuration counts at
    // the next question without a relaunch. The empty selections leave the choice to what the
    // store holds.
    const auto configure = [&](std::set<std::string> enabled) {
        registry.configure(
            both, {.enabled = std::move(enabled), .layoutFor = {}, .settingsSelection = {}, .keyboardSelection = {}});
    };
    // Beta is connected but not active. As keyboard target it gives way to the main display, while
    // as settings display it is accepted.
    configure({alpha.id});
    store().chooseKeyboardTarget(beta.id);
    store().setSettingsMonitorID(beta.id);
    EXPECT_EQ(store().keyboardTarget(both), alpha);
    EXPECT_EQ(store().effectiveMonitor(both), beta);

    configure({alpha.id, beta.id});
    // The stored choice outlived the time when beta was not active, and it takes effect again
    // without being made a second time.
    EXPECT_EQ(store().keyboardTarget(both), beta);
    // Active but not listed: the main display stands in.
    EXPECT_EQ(store().keyboardTarget({alpha}), alpha);
    // The settings display needs no active state, but it must be in the list passed in. Beta is
    // not, so the main display stands in here too.
    EXPECT_EQ(store().effectiveMonitor({alpha}), alpha);
}

TEST_F(SettingsStoreTest, WithoutAUsableChoiceTheMainDisplayElseTheFirstStandsIn) {
    const MonitorInfo gamma = monitor("display-gamma", "Gamma");
    // No display has been chosen in this test. Alpha is listed second and still wins, so the main
    // flag goes before the order of the list.
    EXPECT_EQ(store().keyboardTarget({beta, alpha}), alpha);
    EXPECT_EQ(store().effectiveMonitor({beta, alpha}), alpha);
    // Neither display is marked as main, so the first in the list is taken.
    EXPECT_EQ(store().keyboardTarget({gamma, beta}), gamma);
    EXPECT_EQ(store().effectiveMonitor({gamma, beta}), gamma);
    EXPECT_EQ(store().keyboardTarget({}), std::nullopt);
    EXPECT_EQ(store().effectiveMonitor({}), std::nullopt);
}

TEST_F(SettingsStoreTest, TheMigrationMovesTheOldLayoutOntoTheMainDisplayOnce) {
    // Alpha already has a layout of its own, grid2x2, which the old single layout replaces. Beta's
    // layout must come through unchanged. Alpha is ON already, so the log says "enabled already"
    // and the array gets no second entry.
    config.writeDefaults(R"({"layoutPreset": "threeRows", "displayModelVersion": 1,
        "monitorLayouts": {"display-alpha": "grid2x2", "display-beta": "fullScreen"},
        "enabledMonitors": ["display-alpha"]})");
    store().migrateDisplayModelIfNeeded(alpha.id);
    EXPECT_EQ(file()["displayModelVersion"], 2);
    EXPECT_EQ(file()["monitorLayouts"], Json::parse(R"({"display-alpha": "threeRows", "display-beta": "fullScreen"})"));
    EXPECT_EQ(file()["enabledMonitors"], Json::parse(R"(["display-alpha"])"));
    EXPECT_EQ(lines(), Lines{"DISPLAY MODEL V2: migrated (version 1 → 2) main=display-alpha layout grid2x2 → "
                             "threeRows (from layoutPreset) enabled already; other displays unchanged"});
    EXPECT_TRUE(hooks.empty());

    forgetSoFar();
    // The user changes the layout after the migration. A second migration at the next launch would
    // overwrite topBottom, and the stored version 2 prevents that.
    store().setLayout(LayoutPreset::topBottom, alpha);
    relaunch().migrateDisplayModelIfNeeded(alpha.id);
    EXPECT_EQ(store().layout(alpha), LayoutPreset::topBottom);
    // The only line is the one from setLayout, so the migration at the relaunch said nothing.
    EXPECT_EQ(lines(), Lines{"SETTINGS: layout for Alpha (display-alpha) = topBottom (applied)"});
}

TEST_F(SettingsStoreTest, WithoutAKnownMainDisplayTheMigrationWaitsForALaterLaunch) {
    config.writeDefaults(R"({"layoutPreset": "threeRows"})");
    // A missing id and the placeholder "main" are treated alike: neither identifies a display that
    // a layout could be stored under.
    store().migrateDisplayModelIfNeeded(std::nullopt);
    relaunch().migrateDisplayModelIfNeeded("main");
    // The version must stay unwritten while the migration is postponed. If it were stored, the
    // next launch would take the move as done and the old layout would never reach the main
    // display.
    EXPECT_FALSE(file().contains("displayModelVersion"));
    EXPECT_TRUE(store().monitorLayouts().empty());
    EXPECT_EQ(lines(), (Lines{"DISPLAY MODEL V2: migration postponed — no main display UUID",
                              "DISPLAY MODEL V2: migration postponed — no main display UUID"}));
    // With a real id the postponed migration goes through, and only now is version 2 written.
    relaunch().migrateDisplayModelIfNeeded(alpha.id);
    EXPECT_EQ(file()["displayModelVersion"], 2);
}

TEST_F(SettingsStoreTest, AMigratedModelIsLeftAlone) {
    config.writeDefaults(R"({"layoutPreset": "threeRows", "displayModelVersion": 2})");
    store().migrateDisplayModelIfNeeded(alpha.id);
    // The version is looked at before the display id: with version 2 stored, even a missing id
    // does not log a postponement.
    store().migrateDisplayModelIfNeeded(std::nullopt);
    // The old layoutPreset is still in the file, yet it is not moved and alpha is not switched on.
    EXPECT_TRUE(store().monitorLayouts().empty());
    EXPECT_TRUE(store().enabledMonitors().empty());
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace pivora

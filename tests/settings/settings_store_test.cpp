// The settings store's input settings: reading the defaults file at launch, the wheel modes,
// drag keys, shortcuts and palette, and their round trip through the file.
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "settings_store_fixture.h"

namespace pivora {
namespace {

using A = HotKeyAction;
using K = DragRegisterKey;
using Json = nlohmann::json;
using Lines = std::vector<std::string>;

// HotKeyModifier::command is 256, as the stored table in the round-trip test shows.
const HotKeySpec commandLeft{123, HotKeyModifier::command, "⌘←"};

TEST_F(SettingsStoreTest, AFirstLaunchGivesTheDefaultsAndWritesNothing) {
    const SettingsStore& s = store();
    EXPECT_EQ(s.mouseMode(), MouseSwitchMode::leftButton);
    EXPECT_EQ(s.monitorMode(), MonitorSwitchMode::rightButton);
    // K is a sum of modifier bits: command 1, shift 2, option 4 and control 8. The default 9 is
    // therefore control and command.
    EXPECT_EQ(s.dragKey(), K(9));
    // No value means that nobody has chosen an unregister key. That differs from K(0), which is a
    // stored choice of "off".
    EXPECT_EQ(s.dragUnregisterKey(), std::nullopt);
    EXPECT_TRUE(s.hotkeys().empty());
    EXPECT_EQ(s.paletteMode(), PaletteMode::hidden);
    EXPECT_EQ(s.paletteOrigin(), std::nullopt);
    EXPECT_EQ(s.legacyLayoutPreset(), LayoutPreset::leftRight);
    EXPECT_FALSE(s.hadDisplaySettingsAtLaunch());
    EXPECT_TRUE(s.monitorLayouts().empty());
    EXPECT_TRUE(s.enabledMonitors().empty());
    EXPECT_EQ(s.keyboardTargetID(), std::nullopt);
    EXPECT_EQ(s.settingsMonitorID(), std::nullopt);
    // The fixture answers null when there is no file at all, so creating and reading a store has
    // not even made an empty one.
    EXPECT_EQ(file(), nullptr);
    EXPECT_TRUE(lines().empty());
}

TEST_F(SettingsStoreTest, EveryKeyIsStoredInItsTypeAndReadBackAtTheNextLaunch) {
    const MonitorInfo alpha = monitor("display-alpha", "Alpha", true);
    const MonitorInfo beta = monitor("display-beta", "Beta");
    SettingsStore& s = store();
    // With no layoutPreset stored yet, the migration gives alpha the default layout. That is where
    // alpha's "leftRight" in the file comes from, as this test never sets it.
    s.migrateDisplayModelIfNeeded(alpha.id);
    s.noteConnectedMonitors({alpha.id, beta.id}, {});
    s.setMouseMode(MouseSwitchMode::option);
    s.setMonitorMode(MonitorSwitchMode::bothButtons);
    // Selecting a key can be refused, and the checks below need both to be accepted. 5 is option
    // and command (4 + 1), and 10 is control and shift (8 + 2).
    ASSERT_TRUE(s.selectDragKey(K(5)));
    ASSERT_TRUE(s.selectDragUnregisterKey(K(10)));
    s.setHotkey(A::leftNext, commandLeft);
    // The file holds decimal numbers, so 0x0C is stored as 12 and 0x1B00 as 6912. The entry's key
    // is also "12", but that is the raw value of monitorPrev and has nothing to do with the key
    // code.
    s.setHotkey(A::monitorPrev, HotKeySpec{0x0C, 0x1B00, "⌃⌥⇧⌘Q"});
    s.setLayout(LayoutPreset::grid2x2, beta);
    // Both displays went ON when they were first noted, so this leaves beta as the only one in
    // enabledMonitors.
    s.setEnabled(false, alpha);
    s.chooseKeyboardTarget(beta.id);
    s.setSettingsMonitorID(beta.id);
    s.setPaletteMode(PaletteMode::shown);
    // Written by the application shell and by earlier versions.
    defaults().setString("monitorPaletteOrigin", "{120, 40}");
    defaults().setString("layoutPreset", "threeRows");

    const Json stored = file();
    EXPECT_EQ(stored["mouseMode"], "option");
    EXPECT_EQ(stored["monitorSwitchMode"], "bothButtons");
    EXPECT_EQ(stored["dragKey"], "option+command");
    EXPECT_EQ(stored["dragUnregisterKey"], "control+shift");
    // The shortcut table is a JSON text inside the JSON file, not a nested object, so it has to be
    // parsed a second time. Comparing parsed values leaves spacing and the order of the keys out
    // of it.
    ASSERT_TRUE(stored["hotkeys"].is_string());
    EXPECT_EQ(Json::parse(stored["hotkeys"].get<std::string>()),
              Json::parse(R"({"3": {"keyCode": 123, "modifiers": 256, "display": "⌘←"},
                              "12": {"keyCode": 12, "modifiers": 6912, "display": "⌃⌥⇧⌘Q"}})"));
    EXPECT_EQ(stored["monitorLayouts"], Json::parse(R"({"display-alpha": "leftRight", "display-beta": "grid2x2"})"));
    EXPECT_EQ(stored["enabledMonitors"], Json::parse(R"(["display-beta"])"));
    EXPECT_EQ(stored["knownMonitors"], Json::parse(R"(["display-alpha", "display-beta"])"));
    EXPECT_EQ(stored["keyboardTargetDisplay"], "display-beta");
    EXPECT_EQ(stored["settingsMonitorID"], "display-beta");
    EXPECT_EQ(stored["monitorPaletteMode"], "shown");
    EXPECT_EQ(stored["displayModelVersion"], 2);
    // The comparison with 2 would also pass for a stored 2.0, since the JSON library compares
    // numbers by value, so the integer type is checked on its own.
    EXPECT_TRUE(stored["displayModelVersion"].is_number_integer());

    // The relaunch destroys the store that s was bound to and builds a new one from the file, so
    // the checks from here on go through the new reference.
    const SettingsStore& next = relaunch();
    EXPECT_EQ(next.mouseMode(), MouseSwitchMode::option);
    EXPECT_EQ(next.monitorMode(), MonitorSwitchMode::bothButtons);
    EXPECT_EQ(next.dragKey(), K(5));
    EXPECT_EQ(next.dragUnregisterKey(), K(10));
    // The unregister key is in force because it differs from the register key, 10 against 5.
    EXPECT_EQ(next.activeUnregisterKey(), K(10));
    EXPECT_EQ(next.hotkeys(), (HotKeyTable{{A::leftNext, commandLeft}, {A::monitorPrev, {0x0C, 0x1B00, "⌃⌥⇧⌘Q"}}}));
    EXPECT_EQ(next.monitorLayouts(), (std::map<std::string, LayoutPreset>{{alpha.id, LayoutPreset::leftRight},
                                                                          {beta.id, LayoutPreset::grid2x2}}));
    EXPECT_EQ(next.enabledMonitors(), std::set<std::string>{beta.id});
    EXPECT_EQ(next.knownMonitors(), (std::set<std::string>{alpha.id, beta.id}));
    EXPECT_EQ(next.keyboardTargetID(), beta.id);
    EXPECT_EQ(next.settingsMonitorID(), beta.id);
    EXPECT_EQ(next.paletteMode(), PaletteMode::shown);
    EXPECT_EQ(next.paletteOrigin(), (Point{120, 40}));
    EXPECT_EQ(next.legacyLayoutPreset(), LayoutPreset::threeRows);
    EXPECT_TRUE(next.hadDisplaySettingsAtLaunch());
}

TEST_F(SettingsStoreTest, StoredValuesOfTheWrongTypeGiveTheDefaults) {
    // Each entry falls back on its own. The hotkeys value would be a valid table, but it is an
    // object where a text is expected. knownMonitors is a list as it should be, but its element is
    // no text, and that empties the whole set.
    config.writeDefaults(R"({"mouseMode": 3, "monitorSwitchMode": true, "dragKey": ["commandOnly"],
        "dragUnregisterKey": 5, "hotkeys": {"3": {"keyCode": 1, "modifiers": 0, "display": "S"}},
        "monitorLayouts": ["grid2x2"], "enabledMonitors": "display-alpha", "knownMonitors": [1],
        "keyboardTargetDisplay": 1, "settingsMonitorID": null, "monitorPaletteMode": true,
        "monitorPaletteOrigin": [120, 40], "layoutPreset": 7})");
    const SettingsStore& s = store();
    EXPECT_EQ(s.mouseMode(), MouseSwitchMode::leftButton);
    EXPECT_EQ(s.monitorMode(), MonitorSwitchMode::rightButton);
    EXPECT_EQ(s.dragKey(), K(9));
    EXPECT_EQ(s.dragUnregisterKey(), std::nullopt);
    EXPECT_TRUE(s.hotkeys().empty());
    EXPECT_TRUE(s.monitorLayouts().empty());
    EXPECT_TRUE(s.enabledMonitors().empty());
    EXPECT_TRUE(s.knownMonitors().empty());
    EXPECT_EQ(s.keyboardTargetID(), std::nullopt);
    EXPECT_EQ(s.settingsMonitorID(), std::nullopt);
    EXPECT_EQ(s.paletteMode(), PaletteMode::hidden);
    EXPECT_EQ(s.paletteOrigin(), std::nullopt);
    EXPECT_EQ(s.legacyLayoutPreset(), LayoutPreset::leftRight);
    // Values of any type tell that the program ran before.
    EXPECT_TRUE(s.hadDisplaySettingsAtLaunch());
    // Of all these wrong values only the shortcut table is logged. The others turn into their
    // defaults silently.
    EXPECT_EQ(lines(), Lines{"SETTINGS: \"hotkeys\" unreadable (not a text) — no shortcuts; the text stays until a "
                             "shortcut is changed"});
}

TEST_F(SettingsStoreTest, UnreadableTextsGiveTheDefaults) {
    // The names are matched with their capitals, so "Option", "Shown" and "grid2X2" are not
    // recognised. "leftButton" is a slot switch mode but not a display switch mode, and the
    // palette position lacks its braces.
    config.writeDefaults(R"({"mouseMode": "Option", "monitorSwitchMode": "leftButton", "dragKey": "Shift",
        "dragUnregisterKey": "shift+shift", "hotkeys": "{not json", "monitorPaletteMode": "Shown",
        "monitorPaletteOrigin": "120, 40", "layoutPreset": "grid2X2"})");
    const SettingsStore& s = store();
    EXPECT_EQ(s.mouseMode(), MouseSwitchMode::leftButton);
    EXPECT_EQ(s.monitorMode(), MonitorSwitchMode::rightButton);
    EXPECT_EQ(s.dragKey(), K(9));
    EXPECT_EQ(s.dragUnregisterKey(), std::nullopt);
    EXPECT_TRUE(s.hotkeys().empty());
    EXPECT_EQ(s.paletteMode(), PaletteMode::hidden);
    EXPECT_EQ(s.paletteOrigin(), std::nullopt);
    EXPECT_EQ(s.legacyLayoutPreset(), LayoutPreset::leftRight);
}

// The register shortcuts can only be written by hand, and one mistake costs every shortcut.
TEST_F(SettingsStoreTest, AnUnreadableShortcutTableIsLoggedWithWhyAndKeptUntilAShortcutChanges) {
    struct Case {
        const char* name;
        std::string text;
        std::string why;
    };
    // In the first case the reader reports character 30, counted from 1. The number 18 ends at
    // character 18, a space follows, and "modifiers" fills characters 20 to 30 with its quotes.
    // The error thus points at the end of the token that stands where a comma was due.
    const std::vector<Case> cases{
        {"a comma missing", R"({"1":{"keyCode":18 "modifiers":6144,"display":"⌃⌥1"}})",
         "not JSON: error at character 30"},
        {"not an object", R"([{"keyCode":18,"modifiers":6144,"display":"⌃⌥1"}])", "not a JSON object"},
        {"an entry that is no object", R"({"3":{"keyCode":20,"modifiers":6144,"display":"⌃⌥3"},"1":18})",
         R"(entry "1": not an object)"},
        {"a negative key code", R"({"2":{"keyCode":-19,"modifiers":6144,"display":"⌃⌥2"}})",
         R"(entry "2": no "keyCode" from 0 to 4294967295)"},
        {"modifiers as a text", R"({"2":{"keyCode":19,"modifiers":"6144","display":"⌃⌥2"}})",
         R"(entry "2": no "modifiers" from 0 to 4294967295)"},
        {"no display", R"({"2":{"keyCode":19,"modifiers":6144}})", R"(entry "2": no "display" text)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through the JSON library escapes the quotes in the table's text, so even a broken
        // table sits in a file that is itself valid JSON.
        config.writeDefaults(nlohmann::json{{"hotkeys", c.text}}.dump());
        // The line is logged while the store reads the file, so the older lines must be dropped
        // before the relaunch and not after it.
        forgetSoFar();
        EXPECT_TRUE(relaunch().hotkeys().empty());
        EXPECT_EQ(lines(), Lines{"SETTINGS: \"hotkeys\" unreadable (" + c.why +
                                 ") — no shortcuts; the text stays until a shortcut is changed"});
        // Changing another setting writes the file as well, and that write must carry the
        // unreadable text along unchanged, so that it can still be corrected by hand.
        store().setMouseMode(MouseSwitchMode::shift);
        EXPECT_EQ(file()["hotkeys"], c.text);
        // The first change of a shortcut replaces the text with the table in memory. That table
        // was empty, so the new shortcut is its only entry.
        store().setHotkey(A::rightPrev, commandLeft);
        EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>()), (HotKeyTable{{A::rightPrev, commandLeft}}));
    }
}

// Shortcuts, modes and drag keys are written by hand before a first launch, as the README
// shows; only display settings tell that the displays were set up before.
TEST_F(SettingsStoreTest, OnlyDisplaySettingsTellThatTheDisplaysWereSetUpBefore) {
    // Only two entries count as display settings. Even monitorLayouts and knownMonitors, which
    // concern displays too, do not.
    const std::pair<const char*, bool> cases[] = {
        {"displayModelVersion", true}, {"enabledMonitors", true},        {"hotkeys", false},
        {"mouseMode", false},          {"monitorSwitchMode", false},     {"dragKey", false},
        {"monitorLayouts", false},     {"registrations", false},         {"layoutPreset", false},
        {"settingsMonitorID", false},  {"keyboardTargetDisplay", false}, {"knownMonitors", false},
        {"dragUnregisterKey", false},  {"monitorPaletteMode", false},    {"monitorPaletteOrigin", false},
    };
    for (const auto& [key, setUp] : cases) {
        SCOPED_TRACE(key);
        // The value 0 has the wrong type for almost every one of these keys. The presence of the
        // key is what counts, not whether its value can be read.
        config.writeDefaults(Json{{key, 0}}.dump());
        EXPECT_EQ(relaunch().hadDisplaySettingsAtLaunch(), setUp);
    }
}

TEST_F(SettingsStoreTest, StoredModesThatShareATriggerReadTheDisplayModeAsOffUntilTheNextChange) {
    // When both stored modes use the same trigger, the slot switch keeps it and the display switch
    // gives way.
    config.writeDefaults(R"({"mouseMode": "rightButton", "monitorSwitchMode": "rightButton"})");
    EXPECT_EQ(store().mouseMode(), MouseSwitchMode::rightButton);
    EXPECT_EQ(store().monitorMode(), MonitorSwitchMode::off);
    // The correction exists in memory only. Reading does not write, so the file keeps the
    // conflicting value.
    EXPECT_EQ(file()["monitorSwitchMode"], "rightButton");
}

TEST_F(SettingsStoreTest, StoredLayoutsLoseEntriesThatNameNoLayoutAndAllWhenOneIsNotText) {
    // A text that names no layout, here "grid2X2" with a capital X, costs only its own entry.
    config.writeDefaults(R"({"monitorLayouts": {"a": "grid2x2", "b": "grid2X2", "c": "fullScreen"}})");
    EXPECT_EQ(store().monitorLayouts(),
              (std::map<std::string, LayoutPreset>{{"a", LayoutPreset::grid2x2}, {"c", LayoutPreset::fullScreen}}));
    // A value that is not text empties the whole map, including the valid entry "a".
    config.writeDefaults(R"({"monitorLayouts": {"a": "grid2x2", "b": 3}})");
    EXPECT_TRUE(relaunch().monitorLayouts().empty());
}

TEST_F(SettingsStoreTest, AssigningTheSameMouseModeStoresLogsAndNotifiesEachTime) {
    // leftButton is already the mode in force, and it is still written, logged and reported. There
    // is no check for a change, unlike the palette mode and the settings display.
    store().setMouseMode(MouseSwitchMode::leftButton);
    store().setMouseMode(MouseSwitchMode::leftButton);
    EXPECT_EQ(file()["mouseMode"], "leftButton");
    EXPECT_EQ(lines(), (Lines{"SETTINGS: mouse switch = leftButton", "SETTINGS: mouse switch = leftButton"}));
    EXPECT_EQ(hooks, (Lines{"mouseMode", "mouseMode"}));
}

TEST_F(SettingsStoreTest, TheNewerWheelModeSwitchesTheOtherOffWhenTheyShareATrigger) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> setUp;
        std::function<void(SettingsStore&)> change;
        Lines lines;
        MouseSwitchMode mouse;
        MonitorSwitchMode monitor;
    };
    // The expected lines give the order of the work: the new mode is logged first, then the
    // conflict, and then the other mode going off through its own setter. The setter called last
    // thus wins, whichever of the two it is.
    const std::vector<Case> cases{
        {"slot switch takes the display trigger",
         [](SettingsStore& s) { s.setMonitorMode(MonitorSwitchMode::command); },
         [](SettingsStore& s) { s.setMouseMode(MouseSwitchMode::command); },
         {"SETTINGS: mouse switch = command", "SETTINGS: monitor switch command conflicts with slot switch → off",
          "SETTINGS: monitor switch = off"},
         MouseSwitchMode::command,
         MonitorSwitchMode::off},
        {"display switch takes the slot trigger",
         [](SettingsStore& s) { s.setMouseMode(MouseSwitchMode::option); },
         [](SettingsStore& s) { s.setMonitorMode(MonitorSwitchMode::option); },
         {"SETTINGS: monitor switch = option", "SETTINGS: slot switch option conflicts with monitor switch → off",
          "SETTINGS: mouse switch = off"},
         MouseSwitchMode::off,
         MonitorSwitchMode::option},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on, this store starts with the modes that the previous case left in
        // the file. Each setUp therefore sets the mode that is to be displaced.
        SettingsStore& s = relaunch();
        c.setUp(s);
        // The setUp call logs and calls a hook as well, and neither belongs to the change being
        // tested.
        forgetSoFar();
        c.change(s);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(s.mouseMode(), c.mouse);
        EXPECT_EQ(s.monitorMode(), c.monitor);
        // Both modes must reach the file. If the displaced one kept its old text there, the next
        // launch would find the conflict again.
        EXPECT_EQ(file()["mouseMode"], c.mouse.rawValue());
        EXPECT_EQ(file()["monitorSwitchMode"], c.monitor.rawValue());
        // Once from each of the two handlers that ran.
        EXPECT_EQ(hooks, (Lines{"mouseMode", "mouseMode"}));
    }
}

TEST_F(SettingsStoreTest, BothDragKeysMayBeOff) {
    // Off is the one value that both keys may share. The rule against equal keys applies only to
    // real chords.
    EXPECT_TRUE(store().selectDragUnregisterKey(K(0)));
    EXPECT_TRUE(store().selectDragKey(K(0)));
    EXPECT_EQ(store().dragKey(), K(0));
    EXPECT_EQ(store().dragUnregisterKey(), K(0));
    // An unregister key that is off is stored as K(0), but it is reported as no key in force.
    EXPECT_EQ(store().activeUnregisterKey(), std::nullopt);
    EXPECT_EQ(file()["dragKey"], "off");
    EXPECT_EQ(file()["dragUnregisterKey"], "off");
}

TEST_F(SettingsStoreTest, ADragKeyThatTheOtherUsesIsRefusedAndNothingChanges) {
    // 3 is command and shift (1 + 2), and 5 is option and command (4 + 1). The attempts below try
    // to give each key the chord of the other.
    ASSERT_TRUE(store().selectDragKey(K(3)));
    ASSERT_TRUE(store().selectDragUnregisterKey(K(5)));
    forgetSoFar();
    // The whole file is compared before and after, so a refused key may not leave any write
    // behind, not even under another entry.
    const Json before = file();
    EXPECT_FALSE(store().selectDragKey(K(5)));
    EXPECT_FALSE(store().selectDragUnregisterKey(K(3)));
    EXPECT_EQ(store().dragKey(), K(3));
    EXPECT_EQ(store().dragUnregisterKey(), K(5));
    EXPECT_EQ(file(), before);
    EXPECT_EQ(lines(), (Lines{"SETTINGS: drag register key option+command refused — used by the drag unregister key",
                              "SETTINGS: drag unregister key commandShift refused — used by the drag register key"}));
}

TEST_F(SettingsStoreTest, AStoredUnregisterKeyEqualToTheRegisterKeyIsNotInForce) {
    // The two setters refuse equal keys, so this state is set up by writing the file directly.
    config.writeDefaults(R"({"dragKey": "commandShift", "dragUnregisterKey": "commandShift"})");
    // dragUnregisterKey tells what is stored, while activeUnregisterKey tells what is in force.
    // The register key wins when the two are equal.
    EXPECT_EQ(store().dragUnregisterKey(), K(3));
    EXPECT_EQ(store().activeUnregisterKey(), std::nullopt);
    // K(3) is already the stored value, yet choosing it is refused. The conflict with the register
    // key counts before the rule that choosing the current key succeeds.
    EXPECT_FALSE(store().selectDragUnregisterKey(K(3)));
}

// A register key nobody chose is the default chord, which gives way, chord by chord, to a
// chosen unregister key; a chosen register key wins over both.
TEST_F(SettingsStoreTest, TheRegisterKeyNobodyChoseIsTheDefaultChordAndGivesWayToTheUnregisterKey) {
    // In the second case the unregister key takes control and command (8 + 1 = 9), the default
    // register chord, so the register key moves to option and command (4 + 1 = 5). In the fourth,
    // "shift+control" reads as 10, the same key that is written back as "control+shift", so the
    // order of the words does not matter when reading.
    const struct {
        const char* name;
        const char* stored;
        K registerKey;
        std::optional<K> activeUnregisterKey;
    } cases[] = {
        {"nothing chosen", "{}", K(K::control | K::command), std::nullopt},
        {"an unregister key that is the default", R"({"dragUnregisterKey": "control+command"})",
         K(K::option | K::command), K(K::control | K::command)},
        {"another unregister key", R"({"dragUnregisterKey": "option"})", K(K::control | K::command), K(K::option)},
        {"a chosen register key", R"({"dragKey": "shift+control"})", K(10), std::nullopt},
        {"the same key chosen for both", R"({"dragKey": "option", "dragUnregisterKey": "option"})", K(K::option),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.writeDefaults(c.stored);
        SettingsStore& s = relaunch();
        EXPECT_EQ(s.dragKey(), c.registerKey);
        EXPECT_EQ(s.activeUnregisterKey(), c.activeUnregisterKey);
    }
}

TEST_F(SettingsStoreTest, SelectingTheCurrentDragKeyWritesAndLogsNothing) {
    // Choosing the chord already in force succeeds but is not recorded as a choice. With nothing
    // in the file, K(9) remains the default that gives way to an unregister key.
    EXPECT_TRUE(store().selectDragKey(K(9)));
    EXPECT_TRUE(store().selectDragUnregisterKey(std::nullopt));
    EXPECT_EQ(file(), nullptr);
    EXPECT_TRUE(lines().empty());
}

TEST_F(SettingsStoreTest, ClearingTheUnregisterKeyRemovesItsEntry) {
    ASSERT_TRUE(store().selectDragUnregisterKey(K(4)));
    // Clearing the key removes its entry, which is not the same as choosing K(0), stored as "off".
    // The log says "unset" for it.
    ASSERT_TRUE(store().selectDragUnregisterKey(std::nullopt));
    EXPECT_FALSE(file().contains("dragUnregisterKey"));
    EXPECT_EQ(lines(), (Lines{"SETTINGS: drag unregister key = option", "SETTINGS: drag unregister key = unset"}));
    // A change of a drag key calls no hook, so nothing is notified when one is stored or cleared.
    EXPECT_TRUE(hooks.empty());
}

TEST_F(SettingsStoreTest, BindingAShortcutTakesItFromTheActionThatHadIt) {
    // The key code and the modifiers equal those of commandLeft, and only the shown text differs.
    // Two shortcuts count as the same by key and modifiers alone.
    store().setHotkey(A::rightNext, HotKeySpec{123, HotKeyModifier::command, "shown differently"});
    forgetSoFar();
    store().setHotkey(A::leftNext, commandLeft);
    EXPECT_EQ(store().hotkeys(), (HotKeyTable{{A::leftNext, commandLeft}}));
    EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>()), store().hotkeys());
    // Only the new binding is logged. That rightNext lost its shortcut shows in the table but not
    // in the log, and the hook is called once for both changes.
    EXPECT_EQ(lines(), Lines{"SETTINGS: hotkey SWITCH_LEFT = ⌘←"});
    EXPECT_EQ(hooks, Lines{"hotkeys"});
    // The text is built from the key code and the modifiers, not taken from the stored "⌘←". An
    // action without a shortcut gets a fixed text instead.
    EXPECT_EQ(store().display(A::leftNext), "Super+Left");
    EXPECT_EQ(store().display(A::rightNext), "未設定");
}

// The shown text asks the layout in use at every call, whatever the stored text says.
TEST_F(SettingsStoreTest, TheShownShortcutNamesItsKeyFromTheLayoutInUse) {
    store().setHotkey(A::leftNext, HotKeySpec{0x10, HotKeyModifier::control, "⌃Y"});
    // No keyText has been set yet, so the key's name comes from a built-in fallback.
    EXPECT_EQ(store().display(A::leftNext), "Ctrl+Y");
    // The function is set after the shortcut was bound and still changes the next answer, so no
    // shown text is kept from before. Its "z" appears as a capital in "Ctrl+Z".
    store().keyText = [](std::uint32_t keyCode) -> std::optional<std::string> {
        return keyCode == 0x10 ? std::optional<std::string>("z") : std::nullopt;
    };
    EXPECT_EQ(store().display(A::leftNext), "Ctrl+Z");
    // Showing the shortcut with another name must not rewrite the saved one, so the table still
    // holds the text given at binding.
    EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>())->at(A::leftNext).display, "⌃Y");
}

TEST_F(SettingsStoreTest, ASameKeyWithOtherModifiersIsAnotherShortcut) {
    // Both shortcuts use key code 123. Only the modifiers differ, and that is enough for neither
    // action to take the shortcut from the other.
    store().setHotkey(A::rightNext, HotKeySpec{123, HotKeyModifier::control, "⌃←"});
    store().setHotkey(A::leftNext, commandLeft);
    EXPECT_EQ(store().hotkeys().size(), 2u);
}

TEST_F(SettingsStoreTest, UnbindingAnUnboundActionStillSavesLogsAndNotifies) {
    // Passing no value unbinds an action. This one has no shortcut, but the empty table is still
    // written as "{}", which creates the file.
    store().setHotkey(A::slot4Prev, std::nullopt);
    EXPECT_EQ(file()["hotkeys"], "{}");
    EXPECT_EQ(lines(), Lines{"SETTINGS: hotkey SWITCH_SLOT4_PREV = unassigned"});
    EXPECT_EQ(hooks, Lines{"hotkeys"});
}

TEST_F(SettingsStoreTest, ResettingShortcutsKeepsTheRegisterShortcutsAndLogsNothing) {
    for (const A action : A::allCases()) {
        // The key code is the raw value, so every action gets a different shortcut. With equal
        // ones, each binding would take the shortcut from the action before it and only the last
        // would be left.
        store().setHotkey(action, HotKeySpec{static_cast<std::uint32_t>(action.rawValue()), 0, "k"});
    }
    forgetSoFar();
    store().resetHotkeys();
    // registerLeft and registerRight, with raw values 1 and 2, are all that is left of the full
    // table.
    EXPECT_EQ(store().hotkeys(), (HotKeyTable{{A::registerLeft, {1, 0, "k"}}, {A::registerRight, {2, 0, "k"}}}));
    EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>()), store().hotkeys());
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(hooks, Lines{"hotkeys"});
}

TEST_F(SettingsStoreTest, AStoredShortcutTableKeepsActionKeysOnlyAndIsDiscardedWholeByOneBadEntry) {
    // The backslashes belong to the text, since this is a raw string. The table is stored as a
    // text inside the JSON file, so its inner quotes must be escaped there.
    const std::string spec = R"({\"keyCode\":123,\"modifiers\":256,\"display\":\"⌘←\"})";
    // The keys "0", "13" and "x" name no action and are dropped one by one, while "3" is kept.
    config.writeDefaults(R"({"hotkeys": "{\"0\":)" + spec + R"(,\"13\":)" + spec + R"(,\"x\":)" + spec + R"(,\"3\":)" +
                         spec + R"(}"})");
    EXPECT_EQ(store().hotkeys(), (HotKeyTable{{A::leftNext, commandLeft}}));

    // Entry "4" has no display text, and that discards the valid entry "3" along with it.
    config.writeDefaults(R"({"hotkeys": "{\"3\":)" + spec + R"(,\"4\":{\"keyCode\":1,\"modifiers\":0}}"})");
    EXPECT_TRUE(relaunch().hotkeys().empty());
    // The unreadable table stays stored until the next change of a shortcut.
    EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>()), std::nullopt);
    store().setHotkey(A::rightPrev, commandLeft);
    EXPECT_EQ(decodeHotKeyTable(file()["hotkeys"].get<std::string>()), (HotKeyTable{{A::rightPrev, commandLeft}}));
}

TEST_F(SettingsStoreTest, ThePaletteModeIsStoredOnlyWhenItChanges) {
    // Hidden is the default, so this call changes nothing and does not even create the file.
    store().setPaletteMode(PaletteMode::hidden);
    EXPECT_EQ(file(), nullptr);
    store().setPaletteMode(PaletteMode::shown);
    store().setPaletteMode(PaletteMode::shown);
    EXPECT_EQ(file()["monitorPaletteMode"], "shown");
    store().setPaletteMode(PaletteMode::hidden);
    EXPECT_EQ(file()["monitorPaletteMode"], "hidden");
    // Four calls leave two lines, because setting hidden at the start and shown a second time were
    // no changes.
    EXPECT_EQ(lines(), (Lines{"SETTINGS: monitor palette = shown", "SETTINGS: monitor palette = hidden"}));
    EXPECT_EQ(hooks, (Lines{"palette", "palette"}));
}

TEST_F(SettingsStoreTest, ThePaletteOriginIsReadAtEveryUse) {
    EXPECT_EQ(store().paletteOrigin(), std::nullopt);
    // The position is written past the store, straight into the defaults, and the store finds it
    // without a relaunch because it keeps no copy.
    defaults().setString("monitorPaletteOrigin", "{-20, 300.5}");
    EXPECT_EQ(store().paletteOrigin(), (Point{-20, 300.5}));
    defaults().setString("monitorPaletteOrigin", "somewhere");
    // An unreadable text gives no position at all. The store does not fall back on the last one
    // that it could read.
    EXPECT_EQ(store().paletteOrigin(), std::nullopt);
}

// A hand edit of the file while the program runs: the store takes it when the defaults
// say so, and reports each kind of setting that changed once.
TEST_F(SettingsStoreTest, AHandEditIsTakenWhenTheDefaultsAreReadAgain) {
    const MonitorInfo alpha = monitor("display-alpha", "Alpha", true);
    connected = {alpha.id};
    SettingsStore& s = store();
    s.setHotkey(A::leftNext, commandLeft);
    s.setLayout(LayoutPreset::grid2x2, alpha);
    // The copy is taken after the store has saved its shortcut and layout, so the edit differs
    // from the store in just the three entries changed below.
    nlohmann::json edited = file();
    edited["mouseMode"] = "off";
    edited["dragKey"] = "control";
    edited.erase("hotkeys");
    config.writeDefaults(edited.dump());
    // Any change through the defaults finds the edit first.
    int editsSeen = 0;
    // This handler only counts, so the edit reaches the store through the call to readAgain
    // further down.
    defaults().setChangedElsewhereHandler([&] { ++editsSeen; });
    defaults().setString("registrations", "[]");
    ASSERT_EQ(editsSeen, 1);
    forgetSoFar();

    s.readAgain();
    EXPECT_EQ(s.mouseMode(), MouseSwitchMode::off);
    EXPECT_EQ(s.dragKey(), K(8));
    EXPECT_TRUE(s.hotkeys().empty());
    EXPECT_EQ(s.layout(alpha), LayoutPreset::grid2x2);
    // The drag key has changed too but has no hook of its own. The layout is the same as before,
    // so the displays hook stays silent.
    EXPECT_EQ(hooks, (Lines{"mouseMode", "hotkeys"}));
    EXPECT_TRUE(lines().empty());
    // Taking the edit must not write the old values back over it.
    EXPECT_EQ(file()["mouseMode"], "off");

    forgetSoFar();
    // The store now agrees with the file. Hooks are called for differences, so reading once more
    // calls none.
    s.readAgain();
    EXPECT_TRUE(hooks.empty());
}

}  // namespace
}  // namespace pivora

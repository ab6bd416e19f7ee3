// The lower half of the settings window: the operation pickers' "in use" marks and their
// choices, the shortcut grid's rows and the height it keeps, the keyboard-target notice, the
// open state of both sections, and the footer's status line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "input/window_manager_move_key.h"
#include "settings-window/disclosure_section.h"
#include "settings-window/operation_options.h"
#include "settings-window/operation_section.h"
#include "settings-window/settings_footer.h"
#include "settings-window/settings_status.h"
#include "settings-window/shortcut_grid.h"
#include "settings-window/shortcut_rows.h"
#include "settings-window/shortcut_section.h"
#include "settings_window_fixture.h"

namespace pivora {
namespace {

using A = HotKeyAction;
using K = DragRegisterKey;

// Keeps the picker's order, so front() of the result is the first entry with that enabled state.
template <typename Value>
std::vector<std::string> texts(const std::vector<PickerOption<Value>>& options, bool enabled) {
    std::vector<std::string> found;
    for (const PickerOption<Value>& option : options) {
        if (option.enabled == enabled) found.push_back(option.text);
    }
    return found;
}

TEST(OperationOptionsTest, AnOptionTheOtherPickerUsesIsDisabledAndSaysWhere) {
    using Mouse = MouseSwitchMode;
    using Monitor = MonitorSwitchMode;
    // The disabled texts are worked out while the table is built, one picker call per row. An
    // empty expectation means that no entry at all may be disabled, not just that a certain one is
    // free.
    struct Case {
        const char* name;
        std::vector<std::string> disabled;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"display switch on the right button: slot picker",
         texts(slotSwitchOptions(Monitor::rightButton), false), {"右ボタン＋ホイール（操作対象モニター切替で使用中）"}},
        {"slot switch on the right button: display picker",
         texts(displaySwitchOptions(Mouse::rightButton), false), {"右ボタン＋ホイール（枠切替で使用中）"}},
        {"display switch on both buttons uses nothing of the slot picker",
         texts(slotSwitchOptions(Monitor::bothButtons), false), {}},
        {"display switch off",
         texts(slotSwitchOptions(Monitor::off), false), {}},
        {"slot switch off",
         texts(displaySwitchOptions(Mouse::off), false), {}},
        {"slot switch on the left button, which the display picker lacks",
         texts(displaySwitchOptions(Mouse::leftButton), false), {}},
        {"slot switch on Option",
         texts(displaySwitchOptions(Mouse::option), false), {"Alt＋ホイール（枠切替で使用中）"}},
        {"unregister key Option: register picker",
         texts(dragKeyOptions(K(K::option)), false), {"Alt（解除キーで使用中）"}},
        {"register key Command + Shift: unregister picker",
         texts(dragUnregisterKeyOptions(K(K::command | K::shift)), false), {"Super + Shift（登録キーで使用中）"}},
        {"no unregister key",
         texts(dragKeyOptions(std::nullopt), false), {}},
        {"an unregister key of mask 0 marks not the register picker's 未設定",
         texts(dragKeyOptions(K()), false), {}},
        {"no register key marks not the unregister picker's 未設定",
         texts(dragUnregisterKeyOptions(K()), false), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.disabled, c.expected);
    }
    // "右ボタン＋ホイール" stays selectable beside "左右ボタン＋ホイール".
    const auto display = displaySwitchOptions(Mouse::rightButton);
    // Guards against marking by part of a text: the label for both buttons contains the one for
    // the right button, yet only the latter is taken.
    EXPECT_EQ(texts(display, true).front(), "左右ボタン＋ホイール");
}

// "未設定" has a different value in each picker: an empty key, K(), when registering, but no value at
// all when unregistering. The sizes are asserted first because the checks after them index into
// the lists.
TEST(OperationOptionsTest, NoDragKeyIsLastForRegisteringAndFirstForUnregistering) {
    const auto registering = dragKeyOptions(std::nullopt);
    const auto unregistering = dragUnregisterKeyOptions(K(K::command | K::shift));
    ASSERT_EQ(registering.size(), 16u);
    ASSERT_EQ(unregistering.size(), 16u);
    EXPECT_EQ(registering.back().text, "未設定");
    EXPECT_EQ(registering.back().value, K());
    EXPECT_EQ(unregistering.front().text, "未設定");
    EXPECT_EQ(unregistering.front().value, std::nullopt);
    EXPECT_EQ(registering.front().text, "Super");
    EXPECT_EQ(unregistering[1].value, std::optional(K(K::command)));
}

// The two flags are independent, so all four combinations are listed; neither half of the text may
// change with the other flag.
TEST(SettingsStatusTest, PermissionAndMouseInput) {
    struct Case {
        bool trusted;
        bool mouseActive;
        std::string text;
    };
    const Case cases[] = {
        {true, true, "アクセシビリティ: 許可済み ・ マウス操作: 有効"},
        {true, false, "アクセシビリティ: 許可済み ・ マウス操作: 停止中"},
        {false, false, "アクセシビリティ: 未許可 ・ マウス操作: 停止中"},
        {false, true, "アクセシビリティ: 未許可 ・ マウス操作: 有効"},
    };
    for (const Case& c : cases) EXPECT_EQ(settingsStatus(c.trusted, c.mouseActive), c.text);
}

// Adds a second display and a link from the store to the ui model, so that a setting changed by a
// test or by a widget comes back to the sections as a change notice.
class OperationSectionsTest : public SettingsWindowFixture {
protected:
    OperationSectionsTest() {
        // The tests that change the store and then read a widget rely on this link; they never ask
        // a section to refresh.
        settings.onChanged = [this] { ui.noteSettingsChanged(); };
        // beta starts as a copy of alpha, so fields not set here keep alpha's values.
        beta.id = "display-beta";
        beta.name = "Beta";
        beta.isMain = false;
        beta.visibleFrame = Rect{1920, 0, 1280, 1024};
    }

    // Both displays connected, beta edited and switched on when `betaOn`, as the shell
    // configures the display model before the store reports the change.
    void editBeta(bool betaOn) {
        // alpha stays enabled in both cases; only beta's state varies.
        std::set<std::string> enabled{alpha().id};
        if (betaOn) enabled.insert(beta.id);
        registry.configure({alpha(), beta},
                           {.enabled = enabled, .layoutFor = {}, .settingsSelection = {}, .keyboardSelection = {}});
        ui.setMonitors({alpha(), beta});
        // Makes beta the edited display while the keyboard target is left alone, which is the
        // mismatch the keyboard notice is about. setEnabled comes last, when the registry and the
        // ui already know both displays.
        settings.setSettingsMonitorID(beta.id);
        settings.setEnabled(betaOn, beta);
    }

    ShortcutSection::Services shortcutServices() {
        // Works on its own copy of the recording actions and adds the two that the shortcut grid
        // calls. They are recorded by log name, so rightNext appears as "SWITCH_RIGHT".
        SettingsActions actions = recordingActions();
        actions.startRecording = [this](A action) {
            calls.push_back("startRecording " + std::string(action.logName()));
        };
        actions.clearHotkey = [this](A action) { calls.push_back("clearHotkey " + std::string(action.logName())); };
        return {ui, settings, registry, actions};
    }

    // A combo box has no enabled flag for single entries; it sits on the model's item. This
    // therefore needs the picker to use a QStandardItemModel, and the row to exist.
    static bool entryEnabled(const QComboBox& combo, int row) {
        return qobject_cast<QStandardItemModel*>(combo.model())->item(row)->isEnabled();
    }

    MonitorInfo beta = alpha();
};

TEST_F(OperationSectionsTest, PickersShowTheStoreAndFollowItsChanges) {
    auto section = std::make_unique<OperationSection>(ui, settings);
    QComboBox& slot = *section->slotSwitchPicker();
    QComboBox& display = *section->displaySwitchPicker();
    EXPECT_EQ(slot.width(), 280);
    EXPECT_EQ(slot.count(), 7);
    // Defaults: slots on the left button, displays on the right one.
    EXPECT_EQ(slot.currentIndex(), 0);
    // The display picker's default, the right button, is what disables row 1 here. Moving that
    // picker to both buttons below must remove the suffix and free the row.
    EXPECT_EQ(slot.itemText(1).toStdString(), "右ボタン＋ホイール（操作対象モニター切替で使用中）");
    EXPECT_FALSE(entryEnabled(slot, 1));

    settings.setMonitorMode(MonitorSwitchMode::bothButtons);
    EXPECT_EQ(slot.itemText(1).toStdString(), "右ボタン＋ホイール");
    EXPECT_TRUE(entryEnabled(slot, 1));
    EXPECT_EQ(display.currentIndex(), 1);

    // A choice in the slot picker goes to the store, which the display picker then shows.
    slot.setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test emits it by hand. Without it the store would never hear of the choice.
    Q_EMIT slot.activated(2);
    EXPECT_EQ(settings.mouseMode(), MouseSwitchMode::option);
    EXPECT_EQ(display.itemText(2).toStdString(), "Alt＋ホイール（枠切替で使用中）");
}

// Scrolling the window with the pointer over a picker scrolls; it changes no setting.
TEST_F(OperationSectionsTest, TheWheelOverAPickerChangesNothing) {
    auto section = std::make_unique<OperationSection>(ui, settings);
    QComboBox& display = *section->displaySwitchPicker();
    section->show();
    const QPoint centre = display.rect().center();
    // Both directions are tried because at either end of a list one of them could not move the
    // selection anyway, and would prove nothing.
    for (const int delta : {-120, 120}) {
        QWheelEvent wheel(centre, display.mapToGlobal(centre), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&display, &wheel);
        // An event left unaccepted is one Qt can pass on to the parent, which is how the window
        // gets to scroll.
        EXPECT_FALSE(wheel.isAccepted());
    }
    EXPECT_EQ(settings.monitorMode(), MonitorSwitchMode::rightButton);
}

TEST_F(OperationSectionsTest, ARefusedDragKeyShowsTheStoredKeyAgain) {
    // Stored before the section is built, so Option is already taken when the register picker
    // first fills.
    ASSERT_TRUE(settings.selectDragUnregisterKey(K(K::option)));
    auto section = std::make_unique<OperationSection>(ui, settings);
    QComboBox& registering = *section->dragKeyPicker();
    QComboBox& unregistering = *section->dragUnregisterKeyPicker();
    // Rows are looked up by value rather than written as numbers, using the same option list the
    // picker has while Option is the unregister key.
    const int chord = optionIndex(dragKeyOptions(K(K::option)), K(K::control | K::command));
    const int option = optionIndex(dragKeyOptions(K(K::option)), K(K::option));
    EXPECT_EQ(registering.currentIndex(), chord);
    EXPECT_EQ(unregistering.itemText(unregistering.currentIndex()).toStdString(), "Alt");

    // Selecting by code gets past the disabled state of the entry, so the choice reaches the store
    // and is refused there. The picker must then go back to the chord instead of showing a key
    // that was not stored.
    registering.setCurrentIndex(option);
    Q_EMIT registering.activated(option);
    EXPECT_EQ(settings.dragKey(), K(K::control | K::command));
    EXPECT_EQ(registering.currentIndex(), chord);

    // "未設定" first in the unregister picker: no unregister key.
    unregistering.setCurrentIndex(0);
    Q_EMIT unregistering.activated(0);
    EXPECT_EQ(settings.dragUnregisterKey(), std::nullopt);
    // With no unregister key, nothing holds Option any more and the entry can be chosen again.
    EXPECT_TRUE(entryEnabled(registering, option));
}

// A register key that the running window manager moves windows with is named under the
// pickers, with what every move then does; the default chord, or another manager, shows nothing.
TEST_F(OperationSectionsTest, ARegisterKeyTheWindowManagerMovesWithIsWarnedAbout) {
    // The note depends on two inputs, the stored register key and the window manager's move
    // modifier. The test changes one at a time: first the key, which makes them match, then the
    // manager, which parts them again.
    WindowManagerFacts openbox;
    openbox.name = "Openbox";
    openbox.moveModifier = EventFlag::option;
    ui.setWindowManager(openbox);
    auto section = std::make_unique<OperationSection>(ui, settings);
    const QLabel& note = *section->dragKeyNote();
    // isHidden reads the label's own state. The section is never shown in this test, so isVisible
    // would be false whether or not there is a note.
    EXPECT_TRUE(note.isHidden()) << "the default chord";

    ASSERT_TRUE(settings.selectDragKey(K(K::option)));
    EXPECT_FALSE(note.isHidden());
    // The note function returns an optional; it is dereferenced here because Option is the key
    // openbox moves windows with.
    EXPECT_EQ(note.text().toStdString(), *registerKeyMovesNote(K(K::option), openbox));

    // The key is still Option, but this manager moves windows with Command, so the note has to go
    // without any change in the store.
    WindowManagerFacts mutter = openbox;
    mutter.name = "Mutter";
    mutter.moveModifier = EventFlag::command;
    ui.setWindowManager(mutter);
    EXPECT_TRUE(note.isHidden());
}

TEST_F(OperationSectionsTest, AClickOnTheTitleTextOpensAndClosesAndIsStored) {
    auto operation = std::make_unique<OperationSection>(ui, settings);
    auto shortcuts = std::make_unique<ShortcutSection>(shortcutServices());
    // Both must be shown, or the visibility checks on their content would be false even when open.
    operation->show();
    shortcuts->show();
    struct Case {
        DisclosureSection* section;
        const char* key;
    };
    for (const Case& c : {Case{operation->disclosure(), "settingsOperationExpanded"},
                          Case{shortcuts->disclosure(), "settingsHotkeysExpanded"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(c.section->content()->isVisible());
        // Opens through the title text, then closes through the arrow, and checks the stored value
        // and the content after each, so the two ways must work on the same state.
        QTest::mouseClick(c.section->titleLabel(), Qt::LeftButton);
        EXPECT_EQ(defaults.getBool(c.key), true);
        EXPECT_TRUE(c.section->content()->isVisible());
        c.section->arrow()->click();
        EXPECT_EQ(defaults.getBool(c.key), false);
        EXPECT_FALSE(c.section->content()->isVisible());
    }
    // The text beside the shortcuts' title toggles too.
    QTest::mouseClick(shortcuts->targetLabel(), Qt::LeftButton);
    EXPECT_EQ(defaults.getBool("settingsHotkeysExpanded"), true);

    // Built again, each opens as it was left.
    defaults.setBool("settingsOperationExpanded", true);
    EXPECT_TRUE(OperationSection(ui, settings).disclosure()->expanded());
    EXPECT_TRUE(ShortcutSection(shortcutServices()).disclosure()->expanded());
}

TEST(ShortcutRowsTest, OneLayoutsSwitchActionsThenTheDisplaySteps) {
    MemoryDefaults defaults;
    LogCapture logs;
    DisplayRegistry registry;
    SettingsStore settings{defaults, logs.log(), registry};
    // The row below reads "Super+Right" and not the "⌘→" kept in the spec, so the button text does
    // not come from that stored label.
    settings.setHotkey(A::leftNext, HotKeySpec{0x7C, 0x100, "⌘→"});

    // leftPrev is passed as the action being recorded, so its row shows the prompt in place of its
    // binding; it stays unbound.
    const auto rows = shortcutRows(LayoutPreset::fullScreen, settings, A(A::leftPrev));
    std::vector<A> actions;
    for (const ShortcutRow& row : rows) actions.push_back(row.action);
    EXPECT_EQ(actions, (std::vector<A>{A::leftPrev, A::leftNext, A::monitorNext, A::monitorPrev}));
    EXPECT_EQ(rows[0].buttonText, recordingPrompt);
    EXPECT_FALSE(rows[0].bound);
    EXPECT_EQ(rows[1].buttonText, "Super+Right");
    EXPECT_TRUE(rows[1].bound);
    EXPECT_EQ(rows[2].title, "操作対象モニター切替：次へ");
    EXPECT_EQ(rows[3].buttonText, "未設定");
    // Two rows for each slot plus two for the display steps: 4 * 2 + 2 = 10 for the grid, as
    // against 1 * 2 + 2 = 4 for the full screen above.
    EXPECT_EQ(shortcutRows(LayoutPreset::grid2x2, settings, std::nullopt).size(), 10u);
}

TEST_F(OperationSectionsTest, TheGridKeepsTheHeightOfFourSlots) {
    // Stored before the section is built so that it opens expanded; closed, its size hint would
    // say nothing about the grid.
    defaults.setBool(ShortcutSection::expandedKey, true);
    useLayout(LayoutPreset::fullScreen);
    auto section = std::make_unique<ShortcutSection>(shortcutServices());
    section->show();
    ASSERT_EQ(section->grid()->rowCount(), 4);
    EXPECT_EQ(section->shownLabel()->text().toStdString(), "表示中：全画面（1枠）");
    // Measured with 4 rows, as the reference for the 10-row layout. Equal heights mean that the
    // smaller grid already reserves the room of the larger one, so changing the layout does not
    // make the window jump.
    const int oneSlot = section->sizeHint().height();

    useLayout(LayoutPreset::grid2x2);
    // Lets pending layout work finish before the row count and the size hint are read.
    QApplication::processEvents();
    ASSERT_EQ(section->grid()->rowCount(), 10);
    EXPECT_EQ(section->grid()->preset(), LayoutPreset::grid2x2);
    EXPECT_EQ(section->sizeHint().height(), oneSlot);
}

TEST_F(OperationSectionsTest, RecordAndClearButtons) {
    // The only binding in this test, on row 3 of the left and right layout. That row alone is
    // expected to offer clearing.
    settings.setHotkey(A::rightNext, HotKeySpec{0x7C, 0x100, "⌘→"});
    auto section = std::make_unique<ShortcutSection>(shortcutServices());
    ShortcutGrid& grid = *section->grid();
    // leftRight: leftPrev, leftNext, rightPrev, rightNext, monitorNext, monitorPrev.
    ASSERT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(grid.titleLabel(0)->text().toStdString(), "左枠：前");
    EXPECT_EQ(grid.recordButton(0)->text().toStdString(), "未設定");
    EXPECT_FALSE(grid.clearButton(0)->isEnabled());
    EXPECT_TRUE(grid.clearButton(3)->isEnabled());
    EXPECT_GE(grid.recordButton(0)->minimumWidth(), 220);

    grid.recordButton(0)->click();
    grid.clearButton(3)->click();
    // The clicks only report to the actions, which here do no more than record. Neither the
    // recording state nor the binding changes by itself, so the steps below set both by hand.
    EXPECT_EQ(calls, (std::vector<std::string>{"startRecording SWITCH_LEFT_PREV", "clearHotkey SWITCH_RIGHT"}));

    ui.setRecording(A::leftPrev);
    EXPECT_EQ(grid.recordButton(0)->text().toStdString(), "キーを押してください…（Escで中止）");
    // While one row records, the others stay clickable, so recording can be moved to another row.
    EXPECT_TRUE(grid.recordButton(1)->isEnabled());
    ui.setRecording(std::nullopt);
    EXPECT_EQ(grid.recordButton(0)->text().toStdString(), "未設定");

    // A binding cleared in the store shows at once.
    settings.setHotkey(A::rightNext, std::nullopt);
    EXPECT_FALSE(grid.clearButton(3)->isEnabled());
}

TEST_F(OperationSectionsTest, TheKeyboardNoticeWhileTheTargetIsAnotherDisplay) {
    // At the start alpha is both the edited display and the keyboard target, so there is nothing
    // to point out.
    auto section = std::make_unique<ShortcutSection>(shortcutServices());
    EXPECT_TRUE(section->keyboardNotice()->isHidden());
    EXPECT_EQ(section->targetLabel()->text().toStdString(), "操作対象：Alpha（左右）");

    // Beta switched off: the notice, its button disabled.
    editBeta(false);
    // beta is now edited while the target is still alpha. A display that is switched off cannot be
    // made the target, hence the disabled button.
    EXPECT_FALSE(section->keyboardNotice()->isHidden());
    EXPECT_FALSE(section->keyboardTargetButton()->isEnabled());

    editBeta(true);
    // Asserted, because click() on a disabled button does nothing and the checks after it would
    // fail for the wrong reason.
    ASSERT_TRUE(section->keyboardTargetButton()->isEnabled());
    section->keyboardTargetButton()->click();
    EXPECT_EQ(settings.keyboardTargetID(), beta.id);
    EXPECT_TRUE(section->keyboardNotice()->isHidden());
    EXPECT_EQ(section->targetLabel()->text().toStdString(), "操作対象：Beta（左右）");
}

TEST_F(OperationSectionsTest, WithoutADisplayTheMainDisplaysLeftAndRightShortcuts) {
    // Empties only the ui's list of displays; the main display's id is still read from the
    // registry at the end.
    ui.setMonitors({});
    auto section = std::make_unique<ShortcutSection>(shortcutServices());
    // With no display to take a layout from, the section falls back to left and right, 2 * 2 + 2 =
    // 6 rows. The target label has no display to name and is hidden, while the notice stays and
    // its button picks the main display.
    EXPECT_EQ(section->shownLabel()->text().toStdString(), "表示中：左右（2枠）");
    EXPECT_EQ(section->grid()->rowCount(), 6);
    EXPECT_TRUE(section->targetLabel()->isHidden());
    EXPECT_FALSE(section->keyboardNotice()->isHidden());
    section->keyboardTargetButton()->click();
    EXPECT_EQ(settings.keyboardTargetID(), registry.state().mainID);
}

TEST_F(OperationSectionsTest, TheFooterResetsAndFollowsTheStatus) {
    // Only the reset action is set, the one callback the footer is expected to call here.
    SettingsActions actions;
    actions.resetHotkeys = [this] { calls.push_back("resetHotkeys"); };
    SettingsFooter footer(ui, actions);
    EXPECT_EQ(footer.statusLabel()->text().toStdString(), "アクセシビリティ: 許可済み ・ マウス操作: 停止中");
    // The footer is not rebuilt between the checks, so its label must follow the model. Mouse
    // input and permission change one after the other, and each may alter only its own half of the
    // text.
    ui.setTapRunning(true);
    EXPECT_EQ(footer.statusLabel()->text().toStdString(), "アクセシビリティ: 許可済み ・ マウス操作: 有効");
    ui.setTrusted(false);
    EXPECT_EQ(footer.statusLabel()->text().toStdString(), "アクセシビリティ: 未許可 ・ マウス操作: 有効");
    EXPECT_EQ(footer.resetButton()->text().toStdString(), "初期値に戻す");
    footer.resetButton()->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"resetHotkeys"}));
}

}  // namespace
}  // namespace pivora

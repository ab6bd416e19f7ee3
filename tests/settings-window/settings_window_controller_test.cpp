// The settings window's controller offscreen: the shortcut recording driven by key events
// sent to the window, its size and its frame saved as it changes, the drag mode and its drop
// cells, and the question before a display's windows are unregistered.
#include "settings-window/settings_window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "settings-window/settings_view.h"
#include "settings-window/settings_window.h"
#include "settings-window/shortcut_grid.h"
#include "settings-window/shortcut_section.h"
#include "settings_window_controller_fixture.h"

namespace pivora {
namespace {

using A = HotKeyAction;

// Runs a table of key sequences through one window. Each case starts a recording for leftNext,
// sends its presses, and compares what is stored, whether the recording goes on, the beeps and
// whether the window is still open.
TEST_F(SettingsWindowControllerTest, KeysWhileRecording) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    struct Case {
        const char* name;
        // Sent in order through press(). The keypad flag on the plain K is not a modifier for a
        // shortcut, so that case beeps and goes on waiting, whereas Shift alone is enough for a
        // shortcut.
        std::vector<Press> presses;
        // Empty when nothing may be stored, be it because of a cancel, a beep or the closing of
        // the window.
        std::optional<HotKeySpec> stored;
        bool stillRecording;
        int beeps;
        bool windowOpen;
    };
    // The code 40 and the letter come from the fixture's two lookups; the label puts the modifier
    // signs before the letter in upper case.
    const HotKeySpec ctrlAltK{40, HotKeyModifier::control | HotKeyModifier::option, "⌃⌥K"};
    // As X delivers ⌃⌥K: a press of each modifier key before K.
    const std::vector<Press> typedCtrlAltK{
        {nativeControl, Qt::ControlModifier, Qt::Key_Control}, {nativeAlt, ctrlAlt, Qt::Key_Alt}, {nativeK, ctrlAlt}};
    // clang-format off
    const std::vector<Case> cases{
        {"Escape cancels",                {{nativeEscape, none}},                             {},       false, 0, true},
        {"Escape with modifiers cancels", {{nativeEscape, ctrlAlt | Qt::ShiftModifier}},      {},       false, 0, true},
        {"a plain key beeps",             {{nativeK, Qt::KeypadModifier}},                    {},       true,  1, true},
        {"Shift alone is a modifier",     {{nativeK, Qt::ShiftModifier}},    HotKeySpec{40, HotKeyModifier::shift, "⇧K"}, false, 0, true},
        {"a key the table lacks beeps",   {{nativeUnknown, ctrlAlt}},                         {},       true,  1, true},
        {"a combination is stored",       {{nativeK, ctrlAlt}},                               ctrlAltK, false, 0, true},
        {"its modifier keys are silent",  typedCtrlAltK,                                      ctrlAltK, false, 0, true},
        {"a modifier key alone waits",    {{nativeShift, Qt::ShiftModifier, Qt::Key_Shift}},  {},       true,  0, true},
        {"beep, then a combination",      {{nativeK, none}, {nativeK, ctrlAlt}},              ctrlAltK, false, 1, true},
        {"Ctrl+W closes the window",      {{nativeW, Qt::ControlModifier}},                   {},       false, 0, false},
        {"Ctrl+Shift+W is recorded",      {{nativeW, Qt::ControlModifier | Qt::ShiftModifier}},
                                          HotKeySpec{13, HotKeyModifier::control | HotKeyModifier::shift, "⌃⇧W"}, false, 0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before stored, so that a stored value can only come from this one.
        settings.setHotkey(A::leftNext, std::nullopt);
        reports.clear();
        beeps = 0;
        // Also reopens the window after the Ctrl+W case, which closed it. The reports are cleared
        // before this line, as starting already reports true.
        startRecording(A::leftNext);
        for (const Press& key : c.presses) press(key);
        EXPECT_EQ(ui.recording().has_value(), c.stillRecording);
        EXPECT_EQ(reports, c.stillRecording ? std::vector<bool>{true} : (std::vector<bool>{true, false}));
        EXPECT_EQ(beeps, c.beeps);
        const auto stored = settings.hotkeys().find(A::leftNext);
        // Turns a missing entry into an empty optional, so that one comparison covers "nothing
        // stored" and the exact combination.
        EXPECT_EQ(stored == settings.hotkeys().end() ? std::nullopt : std::optional(stored->second), c.stored);
        EXPECT_EQ(controller().isOpen(), c.windowOpen);
        // Ends a recording the case left running. Otherwise the next start would first end it, and
        // its reports would read false, true instead of true.
        if (c.stillRecording) press({nativeEscape, none});
    }
}

TEST_F(SettingsWindowControllerTest, ASecondRecordingEndsTheFirstWithoutStoringIt) {
    startRecording(A::leftNext);
    startRecording(A::rightNext);
    // The second start ends the first recording before its own begins, hence true, false, true and
    // not two trues in a row.
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ui.recording(), A::rightNext);
    // One press settles both questions: the key must go to rightNext, and leftNext must stay
    // without a shortcut.
    press({nativeK, Qt::ControlModifier});
    EXPECT_FALSE(settings.hotkeys().contains(A::leftNext));
    EXPECT_TRUE(settings.hotkeys().contains(A::rightNext));
}

TEST_F(SettingsWindowControllerTest, ClosingDuringARecordingEndsItLeavesTheDragModeAndReports) {
    startRecording(A::leftNext);
    // A drag mode on top of the recording, so that a single close has two states to clean up. The
    // close must still be reported just once.
    controller().beginDragMode(std::nullopt);
    controller().window()->close();
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ui.recording());
    EXPECT_FALSE(controller().dragMode());
    EXPECT_EQ(closes, 1);
    // A key after closing reaches no recording.
    press({nativeK, Qt::ControlModifier});
    EXPECT_FALSE(settings.hotkeys().contains(A::leftNext));
}

// The keyboard stays grabbed while recording: keys typed into the program activated next
// would be recorded.
TEST_F(SettingsWindowControllerTest, ARecordingEndsWhenTheWindowIsLeftBehind) {
    struct Case {
        const char* name;
        std::function<void(SettingsWindow&)> leave;
    };
    // Declared before the table because the first case's function holds a reference to it.
    QWidget other;
    const std::vector<Case> cases{
        {"another window activated",
         [&other](SettingsWindow&) {
             other.show();
             other.activateWindow();
         }},
        {"minimised", [](SettingsWindow& window) { window.showMinimized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        startRecording(A::leftNext);
        // The window has to be active first: a window that never was active cannot lose that
        // state, and the wait below would run out for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
        ASSERT_EQ(QWidget::keyboardGrabber(), controller().window());
        c.leave(*controller().window());
        // The loss of activation arrives as an event, so the event loop has to run before the
        // recording can end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.recording(); }));
        EXPECT_EQ(reports, (std::vector<bool>{true, false}));
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        // A combination that would be stored if the recording were still on.
        press({nativeK, Qt::ControlModifier | Qt::AltModifier});
        EXPECT_FALSE(settings.hotkeys().contains(A::leftNext));
        // Undoes both ways of leaving, so that the next case starts with the window restored and
        // nothing in front of it.
        other.hide();
        controller().window()->showNormal();
    }
}

TEST_F(SettingsWindowControllerTest, OneWindowSizedToItsContentAndItsSavedFrameWins) {
    SettingsWindow& window = shown();
    // Changed between two calls of show(): the second must ask the service again and pass the
    // answer on to ui, while keeping the same window.
    trusted = false;
    controller().show();
    EXPECT_EQ(controller().window(), &window);
    EXPECT_FALSE(ui.trusted());
    EXPECT_EQ(window.width(), SettingsWindowController::defaultWidth);
    EXPECT_EQ(window.minimumSize(), QSize(560, 320));
    // One request per show(), even though the window was already open the second time.
    EXPECT_EQ(stacking, (std::vector<std::string>{"above", "above"}));

    window.setGeometry(40, 50, 700, 500);
    // The frame is compared right after this call with no events processed in between, so closing
    // must save it at once and not leave it to a delayed save.
    window.close();
    EXPECT_EQ(defaults.getString(SettingsWindowController::frameKey), "40 50 700 500");
}

// The frame outlives an end that closes nothing, such as a crash or the session going.
TEST_F(SettingsWindowControllerTest, MovesAndResizesAreSavedOnceTheySettleWhileTheWindowStaysOpen) {
    SettingsWindow& window = shown();
    window.setGeometry(40, 50, 700, 500);
    // Follows the first change before any event is processed, as in the middle of a drag. Only
    // this frame may be written.
    window.setGeometry(60, 70, 720, 520);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return defaults.getString(SettingsWindowController::frameKey) == "60 70 720 520"; }, 5000));
    // One write in total: neither showing the window nor the passing frame 40 50 700 500 reached
    // the defaults.
    EXPECT_EQ(std::ranges::count(defaults.writes(), std::string(SettingsWindowController::frameKey)), 1);
    EXPECT_TRUE(controller().isOpen());
}

TEST_F(SettingsWindowControllerTest, TheSavedFramePlacesANewWindow) {
    // Four numbers, x, y, width and height, stored before the controller exists. They take the
    // place of the default width and the size taken from the content.
    defaults.setString(SettingsWindowController::frameKey, "30 40 600 400");
    EXPECT_EQ(shown().geometry(), QRect(30, 40, 600, 400));
}

TEST_F(SettingsWindowControllerTest, TheDragModeLowersTheWindowAndShowsTheSettingsDisplaysCells) {
    EXPECT_EQ(controller().dropRect(SlotID{0}), std::nullopt);  // no window yet
    // Without a window there is nothing to lower, so the request is dropped and not kept for a
    // later show().
    controller().beginDragMode(7);
    EXPECT_FALSE(controller().dragMode());

    useLayout(LayoutPreset::grid2x2);
    shown().setGeometry(100, 200, 600, 400);
    // Drops the "above" that showing recorded, leaving just the requests of the drag mode.
    stacking.clear();
    controller().beginDragMode(std::nullopt);
    // Beginning twice must change nothing the second time: one log line and one pair of stacking
    // requests are expected.
    controller().beginDragMode(std::nullopt);
    EXPECT_EQ(log("SETTINGS DRAG MODE:"),
              (std::vector<std::string>{"SETTINGS DRAG MODE: on (settings lowered below all normal windows)"}));
    // The order matters: the window first gives up being kept above and is then lowered, as the
    // two states contradict each other.
    EXPECT_EQ(stacking, (std::vector<std::string>{"normal", "below all"}));
    // Drop cells divide the outer frame, title bar included, and have no gaps, unlike the cards
    // inside the window. For a frame of 100 200 600 400, slot 3 of the grid is 400 400 300 200.
    const QRect frame = controller().window()->frameGeometry();
    EXPECT_EQ(controller().dropRect(SlotID{3}), (Rect{frame.x() + frame.width() / 2.0, frame.y() + frame.height() / 2.0,
                                                      frame.width() / 2.0, frame.height() / 2.0}));
    std::vector<std::string> titles;
    for (const DropOverlay::Cell& cell : controller().dropOverlay().cells()) titles.push_back(DropOverlay::title(cell));
    // The cells come in slot order: upper left, upper right, lower left, lower right.
    EXPECT_EQ(titles, (std::vector<std::string>{"左上枠に登録", "右上枠に登録", "左下枠に登録", "右下枠に登録"}));
    EXPECT_TRUE(controller().dropOverlay().isVisible());

    controller().setDropHighlight(SlotID{2});
    EXPECT_EQ(controller().dropOverlay().highlight(), SlotID{2});
    controller().endDragMode();
    // The second end is ignored too, which the single "off" line below shows.
    controller().endDragMode();
    EXPECT_FALSE(controller().dropOverlay().isVisible());
    // Ending clears the highlight as well; otherwise the next drag would begin with a cell already
    // marked.
    EXPECT_EQ(controller().dropOverlay().highlight(), std::nullopt);
    EXPECT_EQ(log("SETTINGS DRAG MODE: off").size(), 1u);
    EXPECT_EQ(stacking.back(), "above");
    // Outside the drag mode a hover changes nothing.
    controller().setDropHighlight(SlotID{1});
    EXPECT_EQ(controller().dropOverlay().highlight(), std::nullopt);
}

// The palette is kept above as the window is, at a higher level: whenever the window may have
// come over it, it is raised again; not while the window stepped behind a drag.
TEST_F(SettingsWindowControllerTest, WhatStaysAboveTheWindowIsRaisedWheneverTheWindowComesToTheTop) {
    SettingsWindow& window = shown();
    EXPECT_EQ(raises, 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget other;
    // Waits until the widget really is active, because activation is a request that is answered
    // through events.
    const auto activate = [](QWidget& widget) {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    };
    ASSERT_TRUE(activate(other));
    // Starts the count afresh, so that the 1 below belongs to coming back to the window and to
    // nothing before it.
    raises = 0;
    ASSERT_TRUE(activate(window));
    EXPECT_EQ(raises, 1) << "made active again";

    controller().beginDragMode(std::nullopt);
    ASSERT_TRUE(activate(other));
    ASSERT_TRUE(activate(window));
    // Still the 1 from before: activation raises nothing while the window is lowered. Leaving the
    // mode then makes it 2, and showing a window that is already open makes it 3.
    EXPECT_EQ(raises, 1) << "in the drag mode";
    controller().endDragMode();
    EXPECT_EQ(raises, 2);
    controller().show();
    EXPECT_EQ(raises, 3);
}

// Every row refused, with the longest shortcut texts: at its least width the window still
// shows each row's controls side by side and whole.
TEST_F(SettingsWindowControllerTest, AtItsLeastWidthEveryShortcutRowShowsWhole) {
    // Set before the window is made, so that the shortcut section starts out expanded and its rows
    // can be measured.
    defaults.setBool(ShortcutSection::expandedKey, true);
    useLayout(LayoutPreset::grid2x2);
    std::map<HotKeyAction, HotKeyResult> refused;
    // The keypad's keys, each row its own.
    const std::uint32_t keypad[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    std::size_t next = 0;
    for (const ShortcutRow& row : shortcutRows(LayoutPreset::grid2x2, settings, std::nullopt)) {
        // Stops the test if there are more rows than keys, before the array is read past its end.
        ASSERT_LT(next, std::size(keypad));
        // Reads next before the line below increases it: the first row gets key 82 and the name
        // ending in "Keypad 0". Different keys keep the rows from clashing with one another.
        const std::string name = "⌃⇧Keypad " + std::to_string(next);
        settings.setHotkey(row.action,
                           HotKeySpec{keypad[next++], HotKeyModifier::control | HotKeyModifier::shift, name});
        refused.emplace(row.action, HotKeyResult::heldByAnotherClient);
    }
    // In place before the window is shown, so its first layout already has to find room for the
    // refusal texts.
    ui.setHotKeyRefusals(refused);
    SettingsWindow& window = shown();
    window.resize(SettingsWindow::minimumWidth, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The size the window system gave it, then the layout passes that size asks for.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The qualification is needed: SettingsWindow::minimumWidth is a constant that hides the
    // QWidget method of the same name. The method gives the limit in force for this window.
    EXPECT_GE(window.width(), window.QWidget::minimumWidth());
    auto* grid = window.findChild<ShortcutGrid*>("shortcutGrid");
    ASSERT_NE(grid, nullptr);
    const QWidget* viewport = window.findChild<QScrollArea*>("settingsScrollArea")->viewport();
    // Maps a widget's rectangle into the scroll area's viewport, so that widgets with different
    // parents can be compared, and compared with the visible width. Inside this test the name
    // hides the fixture's shown().
    const auto shown = [&](const QWidget* widget) { return QRect(widget->mapTo(viewport, QPoint()), widget->size()); };
    for (int row = 0; row < grid->rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QRect title = shown(grid->titleLabel(row)), record = shown(grid->recordButton(row));
        const QRect clear = shown(grid->clearButton(row)), refusal = shown(grid->refusalLabel(row));
        EXPECT_TRUE(grid->refusalLabel(row)->isVisible());
        // QRect::right() is the last pixel inside, left + width - 1, so two controls that touch
        // pass and two that overlap do not.
        EXPECT_LE(title.right(), record.left());
        EXPECT_LE(record.right(), clear.left());
        EXPECT_LE(clear.right(), refusal.left());
        EXPECT_LE(refusal.right(), viewport->width()) << "cut off at the right";
        // Lying side by side is not enough: a layout short of room could squeeze a control below
        // the width its text needs.
        EXPECT_GE(record.width(), grid->recordButton(row)->sizeHint().width()) << "its text is cut";
        EXPECT_GE(refusal.width(), grid->refusalLabel(row)->sizeHint().width()) << "its text is cut";
    }
}

TEST_F(SettingsWindowControllerTest, ADraggedWindowsNumberIsNamedAndAMissingCellIsNone) {
    shown();
    controller().beginDragMode(4242);
    EXPECT_EQ(log("SETTINGS DRAG MODE:"),
              (std::vector<std::string>{"SETTINGS DRAG MODE: on (settings lowered below CG#4242)"}));
    // The number goes to the stacking service as the sibling to stay below; without one the window
    // goes below all.
    EXPECT_EQ(stacking.back(), "below 4242");
    // The fixture's layout has slots 0 and 1, so slot 2 has no cell and gives no rectangle.
    EXPECT_EQ(controller().dropRect(SlotID{2}), std::nullopt);  // left and right halves
    EXPECT_EQ(controller().dropOverlay().cells().size(), 2u);
}

TEST_F(SettingsWindowControllerTest, UnregisteringADisplayIsConfirmedOnlyByItsButton) {
    int confirmed = 0;
    // Would count if it were kept and asked later; the final count of 1 rules that out.
    controller().confirmUnregisterAll("Alpha", 4, [&] { ++confirmed; });  // no window: dropped
    shown();
    controller().confirmUnregisterAll("Alpha", 4, [&] { ++confirmed; });
    // Found right after the call, so the alert is opened without waiting for an answer. This test
    // can therefore press its buttons directly, with no timer.
    auto* alert = controller().window()->findChild<QMessageBox*>("unregisterAllAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle().toStdString(), "オストレル 設定");
    EXPECT_EQ(alert->text().toStdString(), "このモニターの登録をすべて解除しますか？");
    EXPECT_EQ(alert->informativeText().toStdString(),
              "Alpha の枠（非表示の枠を含む）に登録されている 4 件の登録を解除します。ウインドウ自体は閉じません。");
    // Return takes the default button, which cancels.
    EXPECT_EQ(alert->defaultButton()->text().toStdString(), "キャンセル");
    alert->defaultButton()->click();
    EXPECT_EQ(confirmed, 0);

    controller().confirmUnregisterAll("Alpha", 4, [&] { ++confirmed; });
    QApplication::processEvents();
    // The alert cancelled before may still exist as a hidden child with the same name. Searching
    // for one child could return that one, so the visible one is picked out.
    for (auto* open : controller().window()->findChildren<QMessageBox*>("unregisterAllAlert")) {
        if (open->isVisible()) open->findChild<QPushButton*>("unregisterAllButton")->click();
    }
    // One and not more: neither the dropped request nor the cancelled alert ran its function.
    EXPECT_EQ(confirmed, 1);
}

}  // namespace
}  // namespace pivora

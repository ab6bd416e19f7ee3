// The restore confirmation window offscreen: its rows and pickers, the buttons enabled by
// the state, the picks it hands over, the question before a discard, and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings-window/restore_window.h"
#include "settings-window/restore_window_controller.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

// Drives a RestoreWindowController through its widgets and checks both what they show and what its
// model holds. The fixture hooks the three callbacks to counters and a list, then shows the
// window. A test feeds rows with setRows, works the pickers, check boxes and buttons it finds by
// object name, and reads the counters, the list and window.model(). The callbacks only record, so
// a test plays the caller's part itself: after a confirm the window stays busy until the test
// calls setRows again.
const CandidateRowKey leftKey{"display-A", 0, 0, 0};
const CandidateRowKey rightKey{"display-A", 1, 1, 0};
// Slot 0 like leftKey, so row() gives it the same place text, "Alpha ・ 左": the text depends on the
// slot and not on the display.
const CandidateRowKey offKey{"display-B", 0, 2, 0};

class RestoreWindowTest : public ::testing::Test {
protected:
    // The members, the controller among them, are constructed before this body calls
    // testApplication(). Widgets need a QApplication, so show() comes after that call, and after
    // the callbacks are set so that nothing it reports is lost.
    RestoreWindowTest() {
        testApplication();
        window.onReload = [this] { ++reloads; };
        window.onConfirm = [this](const RestoreWindowModel::Picks& picked,
                                  const RestoreWindowModel::Acknowledged& acknowledged) {
            confirmed.push_back({picked, acknowledged});
        };
        window.onDiscard = [this] { ++discards; };
        window.show();
    }

    // A row of Editor with `options` open windows.
    static RestoreRowModel row(const CandidateRowKey& key, int options, bool positionKnown = true,
                               bool available = true) {
        RestoreRowModel made{.key = key,
                             .place = "Alpha ・ " + std::string(key.slot == 0 ? "左" : "右"),
                             .appName = "Editor",
                             .available = available,
                             .positionKnown = positionKnown,
                             .options = {}};
        // The ids are new on every call: two rows made with the same arguments have options with
        // different ids. A test that compares ids must keep the rows it passed in.
        for (int i = 1; i <= options; ++i)
            made.options.push_back({Uuid::generate(), "Editor — Notes " + std::to_string(i) + "（500×400）"});
        return made;
    }

    template <class W>
    W* child(const char* name) {
        // Searches the whole widget tree below the window and gives null when no child has that
        // name and type; the callers here use the result unchecked.
        return window.window()->findChild<W*>(name);
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    std::vector<QComboBox*> pickers() {
        // Searched again on each call, so a test sees the widgets as they are after the latest
        // setRows. The tests index the result in row order.
        const QList<QComboBox*> found = window.window()->findChildren<QComboBox*>("windowPickerComboBox");
        return {found.begin(), found.end()};
    }
    std::vector<QCheckBox*> checkBoxes() {
        // A row gets this box when its original position is unknown, so index 0 is the first such
        // row and not the first row of the window.
        const QList<QCheckBox*> found = window.window()->findChildren<QCheckBox*>("appendAcknowledgeCheckBox");
        return {found.begin(), found.end()};
    }
    std::vector<QString> texts(const char* name) {
        std::vector<QString> shown;
        // A row without such a label adds no entry: three rows of which two carry a notice give
        // two texts.
        for (const QLabel* label : window.window()->findChildren<QLabel*>(name)) shown.push_back(label->text());
        return shown;
    }

    // One call of onConfirm, copied so that it can be compared after the window has moved on.
    struct Confirmed {
        RestoreWindowModel::Picks picks;
        RestoreWindowModel::Acknowledged acknowledged;
    };

    // Clicks the discard button and, from inside the alert's own event loop, hands the
    // alert to `answer` once it shows. False when no alert showed.
    bool discardAnswering(const std::function<void(QMessageBox&)>& answer) {
        bool asked = false;
        QTimer poll;
        // The click below returns only when the alert is answered, so the answer has to come from
        // a timer that fires inside the alert's event loop. It must be running before the click.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The alert may not be up yet at this tick; the next one, 10 ms later, looks again.
            if (!alert || !alert->isVisible()) return;
            // Stopped before answering, because an answer may process events and a further tick
            // would hand over the same alert twice.
            poll.stop();
            asked = true;
            answer(*alert);
        });
        poll.start(10);
        // Without an alert, nothing else ends the wait.
        QTimer::singleShot(5000, &poll, [&poll] { poll.stop(); });
        button("discardButton")->click();
        return asked;
    }

    RestoreWindowController window;
    int reloads = 0;
    int discards = 0;
    std::vector<Confirmed> confirmed;
};

TEST_F(RestoreWindowTest, OpensWithItsTitleSizeAndNoRows) {
    RestoreWindow* shown = window.window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("前回の登録を復元"));
    EXPECT_EQ(shown->size(), QSize(680, 420));
    EXPECT_EQ(shown->minimumSize(), QSize(600, 320));
    EXPECT_FALSE(shown->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(shown->isVisible());

    // Busy without rows shows the loading text; the setRows below ends the busy state, and the
    // same label then says that there are no candidates.
    window.markBusy();
    EXPECT_EQ(child<QLabel>("emptyLabel")->text(), QString::fromUtf8("読み込み中…"));
    EXPECT_FALSE(button("reloadButton")->isEnabled()) << "reload while busy";
    EXPECT_TRUE(button("closeButton")->isEnabled());

    window.setRows({}, "");
    EXPECT_EQ(child<QLabel>("emptyLabel")->text(), QString::fromUtf8("復元候補はありません"));
    // Asks whether the label would show with its window, so the result tells of the label's own
    // hidden state: an empty status hides it.
    EXPECT_FALSE(child<QLabel>("statusLabel")->isVisibleTo(shown));
    EXPECT_FALSE(button("discardButton")->isEnabled());
    EXPECT_FALSE(button("registerButton")->isEnabled());
    EXPECT_TRUE(button("reloadButton")->isEnabled());
    // Default even while disabled, so that Return reaches it as soon as a pick enables it.
    EXPECT_TRUE(button("registerButton")->isDefault());
    button("reloadButton")->click();
    // Exactly one also shows that the show() in the constructor did not ask for a reload by
    // itself.
    EXPECT_EQ(reloads, 1);
}

TEST_F(RestoreWindowTest, RowsShowTheirPlaceApplicationNoticesAndPickers) {
    // One row of each kind: two windows to choose from; no window and an unknown position; one
    // window but an unavailable display.
    window.setRows({row(leftKey, 2), row(rightKey, 0, false), row(offKey, 1, true, false)}, "1件を登録しました");
    EXPECT_EQ(texts("placeLabel"),
              (std::vector<QString>{QString::fromUtf8("Alpha ・ 左"), QString::fromUtf8("Alpha ・ 右"),
                                    QString::fromUtf8("Alpha ・ 左")}));
    EXPECT_EQ(
        texts("noticeLabel"),
        (std::vector<QString>{QString::fromUtf8("このアプリのウインドウが開いていません（あとで再読み込みできます）"),
                              QString::fromUtf8("モニターが未接続またはOFFのため、今は登録できません")}));
    EXPECT_EQ(texts("unknownPositionLabel"), std::vector<QString>{QString::fromUtf8("元の登録位置を特定できません")});
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), QString::fromUtf8("1件を登録しました"));

    const std::vector<QComboBox*> shown = pickers();
    ASSERT_EQ(shown.size(), 3u);
    // Entry 0 is "no selection", so two options make three entries and entry i stands for
    // options[i - 1].
    ASSERT_EQ(shown[0]->count(), 3);
    EXPECT_EQ(shown[0]->itemText(0), QString::fromUtf8("選択しない"));
    EXPECT_EQ(shown[0]->itemText(2), QString::fromUtf8("Editor — Notes 2（500×400）"));
    EXPECT_EQ(shown[0]->width(), 330);
    EXPECT_TRUE(shown[0]->isEnabled());
    EXPECT_EQ(window.window()->focusWidget(), shown[0]) << "the first picker did not take the keyboard";
    EXPECT_FALSE(shown[1]->isEnabled()) << "a row without windows offers a picker";
    EXPECT_FALSE(shown[2]->isEnabled()) << "a row of a display that is off offers a picker";
    // Of the three rows only the second has an unknown position. Its box is there but disabled, as
    // the row has no window to register.
    ASSERT_EQ(checkBoxes().size(), 1u);
    EXPECT_EQ(checkBoxes()[0]->text(), QString::fromUtf8("元の順番と異なる可能性を了承して末尾に追加する"));
    EXPECT_FALSE(checkBoxes()[0]->isEnabled());
    EXPECT_TRUE(button("discardButton")->isEnabled());
}

TEST_F(RestoreWindowTest, RegisterHandsOverThePicksAndTheAcknowledgedRowsThenWaits) {
    // Kept in a variable because the ids are compared with the confirmed picks further down.
    const std::vector<RestoreRowModel> rows{row(leftKey, 2), row(rightKey, 1, false)};
    window.setRows(rows, "");
    EXPECT_FALSE(button("registerButton")->isEnabled());
    pickers()[0]->setCurrentIndex(2);
    EXPECT_TRUE(button("registerButton")->isEnabled());
    pickers()[0]->setCurrentIndex(0);
    EXPECT_FALSE(button("registerButton")->isEnabled()) << "選択しない left a pick";
    pickers()[0]->setCurrentIndex(2);
    // The acknowledged row has no pick: its key is passed along all the same.
    checkBoxes()[0]->setChecked(true);

    QTest::keyClick(window.window(), Qt::Key_Return);
    ASSERT_EQ(confirmed.size(), 1u) << "Return did not press the default button";
    // Picker entry 2 is options[1], as entry 0 is "no selection".
    EXPECT_EQ(confirmed[0].picks, (RestoreWindowModel::Picks{{leftKey, rows[0].options[1].id}}));
    EXPECT_EQ(confirmed[0].acknowledged, (RestoreWindowModel::Acknowledged{rightKey}));
    // The controller turns busy by itself on confirming, which keeps a second Return or a changed
    // pick from reaching a registration already under way.
    EXPECT_TRUE(window.model().busy());
    EXPECT_FALSE(button("registerButton")->isEnabled());
    EXPECT_FALSE(pickers()[0]->isEnabled());

    // The next listing has new option ids: no pick survives; the acknowledgement does
    // while its row is still of unknown position.
    window.setRows({row(leftKey, 2), row(rightKey, 1, false)}, "");
    EXPECT_FALSE(window.model().busy());
    EXPECT_EQ(pickers()[0]->currentIndex(), 0);
    EXPECT_FALSE(window.model().hasSelection());
    EXPECT_TRUE(checkBoxes()[0]->isChecked());
    // The same keys again, but the right row's position is now known: there is nothing left to
    // acknowledge, so the stored key is dropped.
    window.setRows({row(leftKey, 2), row(rightKey, 1)}, "");
    EXPECT_TRUE(window.model().acknowledgedKeys().empty());
}

TEST_F(RestoreWindowTest, TwoGroupsOfOneSlotKeepTheirOwnPicks) {
    // Equals leftKey in display, slot and index and differs only in the group, 1 instead of 0.
    // Were picks stored under display and slot alone, the second pick would overwrite the first.
    const CandidateRowKey other{leftKey.display, leftKey.slot, 1, leftKey.index};
    const std::vector<RestoreRowModel> rows{row(leftKey, 2), row(other, 2)};
    window.setRows(rows, "");
    pickers()[0]->setCurrentIndex(1);
    pickers()[1]->setCurrentIndex(2);
    button("registerButton")->click();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].picks,
              (RestoreWindowModel::Picks{{leftKey, rows[0].options[0].id}, {other, rows[1].options[1].id}}));
}

TEST_F(RestoreWindowTest, DiscardAsksFirstAndOnlyTheFirstAnswerDiscards) {
    window.setRows({row(leftKey, 1)}, "");
    // Makes an answer that presses the button with the given text. When there is none it fails the
    // test and still rejects the alert, because an open alert would keep discardAnswering() from
    // returning.
    const auto click = [](const char* text) {
        return [text](QMessageBox& alert) {
            for (QAbstractButton* choice : alert.buttons())
                if (choice->text() == QString::fromUtf8(text)) return choice->click();
            ADD_FAILURE() << "no button " << text;
            alert.reject();
        };
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        int discards;
    } cases[] = {
        {"Escape", [](QMessageBox& alert) { QTest::keyClick(&alert, Qt::Key_Escape); }, 0},
        {"キャンセル", click("キャンセル"), 0},
        {"破棄", click("破棄"), 1},
    };
    for (const auto& answered : cases) {
        SCOPED_TRACE(answered.name);
        // The cases share one window and one counter. The rows set above stay in place too, as the
        // callback just counts, so the discard button can be pressed again in the next case.
        discards = 0;
        QString question, detail;
        std::vector<QString> choices;
        ASSERT_TRUE(discardAnswering([&](QMessageBox& alert) {
            // Copied out while the alert is open; the checks run after it has been answered and
            // may no longer exist.
            question = alert.text();
            detail = alert.informativeText();
            for (const QAbstractButton* choice : alert.buttons()) choices.push_back(choice->text());
            answered.answer(alert);
        })) << "discarded without asking";
        EXPECT_EQ(question, QString::fromUtf8("復元候補をすべて破棄しますか？"));
        EXPECT_EQ(detail, QString::fromUtf8("登録済みのウインドウや設定は変わりません。"));
        EXPECT_EQ(choices.size(), 2u);
        EXPECT_EQ(discards, answered.discards);
    }
}

TEST_F(RestoreWindowTest, ClosingHidesTheWindowAndForgetsTheChoicesButNotTheRows) {
    window.setRows({row(leftKey, 1), row(rightKey, 1, false)}, "0件を登録しました");
    pickers()[0]->setCurrentIndex(1);
    checkBoxes()[0]->setChecked(true);
    RestoreWindow* shown = window.window();
    button("closeButton")->click();
    EXPECT_FALSE(shown->isVisible());
    // Closing drops the picks, the acknowledgements and the status, but the listing stays, so
    // showing the window again has rows to display without a new setRows.
    EXPECT_FALSE(window.model().hasSelection());
    EXPECT_TRUE(window.model().acknowledgedKeys().empty());
    EXPECT_EQ(window.model().status(), "");
    EXPECT_EQ(window.model().rows().size(), 2u);

    window.show();
    EXPECT_EQ(window.window(), shown) << "a second window was made";
    EXPECT_TRUE(shown->isVisible());
    // The widgets must follow the cleared model: a picker still showing entry 1 would display a
    // pick that registering would not hand over.
    EXPECT_EQ(pickers()[0]->currentIndex(), 0);
    EXPECT_FALSE(checkBoxes()[0]->isChecked());
}

// The desktop's close key closes it as its own button does.
TEST_F(RestoreWindowTest, CtrlWClosesItAndForgetsTheChoices) {
    window.setRows({row(leftKey, 1)}, "");
    pickers()[0]->setCurrentIndex(1);
    // Makes sure there is a pick to forget; without it the last check would pass on a window that
    // forgets nothing.
    ASSERT_TRUE(window.model().hasSelection());
    ASSERT_TRUE(typeCtrlW(*window.window()));
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_FALSE(window.model().hasSelection());
}

}  // namespace
}  // namespace pivora

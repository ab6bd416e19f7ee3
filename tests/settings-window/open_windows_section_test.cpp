// The list of unregistered windows offscreen: its count and empty mark, an entry dimmed
// while dragged, a registered row dropped on it unregistered and logged, everything else
// refused; and an entry dropped on a slot card registering that window there.
#include "settings-window/open_windows_section.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>

#include "input/open_window.h"
#include "settings-window/slot_card.h"
#include "settings_window_fixture.h"

namespace pivora {
namespace {

// Everything under test hangs off one list section that the fixture builds and shows. Tests feed
// it through ui (open windows, drag markers) and through drag events sent straight to it, then
// read back its labels, the strings in calls and the last log message.
class OpenWindowsSectionTest : public SettingsWindowFixture {
protected:
    // The section is shown because isVisible is true only when the widget and all its parents are
    // shown; the empty mark's checks depend on that. At 560 by 200, the drop point (100, 100) used
    // below lies inside it.
    OpenWindowsSectionTest() {
        section.resize(560, 200);
        section.show();
        QApplication::processEvents();
    }

    static OpenWindow window(std::int64_t id, std::string app, std::string title,
                             std::optional<std::string> note = std::nullopt) {
        OpenWindow window;
        window.id = id;
        window.appName = std::move(app);
        window.title = std::move(title);
        window.note = std::move(note);
        return window;
    }

    // The label must exist under this object name: findChild gives null for an unknown one, and
    // the result is used unchecked.
    QString text(const char* name) const { return section.findChild<QLabel*>(name)->text(); }
    bool markShown() const { return section.findChild<QLabel*>("openWindowsEmptyMark")->isVisible(); }
    // Relies on each entry carrying an opacity effect at all times, also when it is not dimmed,
    // since the cast and the call are unchecked.
    qreal opacity(int entry) const {
        return static_cast<QGraphicsOpacityEffect*>(section.entries().at(entry)->graphicsEffect())->opacity();
    }

    // The recording actions, with registrations of open windows recorded too.
    SettingsActions withAssignOpen(SettingsActions recorded) {
        // Writes the window id, the display and the slot's raw value, so window 11 on slot 1 of
        // alpha reads "assignOpen 11 display-alpha/1".
        recorded.assignOpen = [this](const OpenWindow& window, const SlotKey& to) {
            calls.push_back("assignOpen " + std::to_string(window.id) + " " + to.display + "/" +
                            std::to_string(to.slot.rawValue));
        };
        return recorded;
    }

    // Must stay declared before section: members are initialised in declaration order, and the
    // section's initialiser reads actions.
    SettingsActions actions = withAssignOpen(recordingActions());
    OpenWindowsSection section{{ui, registry, logs.log(), actions, drags}};
};

TEST_F(OpenWindowsSectionTest, TheCountAndTheEmptyMarkFollowTheOpenWindows) {
    // The label is the number followed directly by this text, so the expected strings differ only
    // in "0" and "2".
    const std::string tail = "件 ・ 枠へドラッグして登録 / 枠の行をここへ戻すと登録解除";
    EXPECT_EQ(text("openWindowsCount").toStdString(), "0" + tail);
    EXPECT_TRUE(markShown());
    EXPECT_EQ(text("openWindowsEmptyMark").toStdString(), "未登録のウインドウはありません");

    // The first window has a title and no note, the second an empty title and a note, so both
    // forms of an entry are covered.
    ui.setOpenWindows({window(11, "Editor", "draft"), window(12, "Terminal", "", "前面でないと登録できません")});
    EXPECT_EQ(text("openWindowsCount").toStdString(), "2" + tail);
    EXPECT_FALSE(markShown());
    ASSERT_EQ(section.entries().size(), 2U);
    EXPECT_EQ(section.entries()[0]->findChild<QLabel*>("openWindowLabel")->toolTip().toStdString(), "Editor — draft");
    EXPECT_EQ(section.entries()[0]->findChild<QLabel*>("openWindowNote"), nullptr);
    EXPECT_EQ(section.entries()[1]->findChild<QLabel*>("openWindowNote")->text().toStdString(),
              "（前面でないと登録できません）");

    ui.setOpenWindows({});
    QApplication::processEvents();
    EXPECT_TRUE(section.entries().empty());
    EXPECT_TRUE(markShown());
}

TEST_F(OpenWindowsSectionTest, AnEntryIsDimmedWhileItIsDragged) {
    ui.setOpenWindows({window(11, "Editor", "draft"), window(12, "Terminal", "")});
    // The marker is matched by window id, not by position: 12 is the second entry, so only index 1
    // drops to 0.45.
    ui.setOpenDragID(12);
    EXPECT_EQ(opacity(0), 1.0);
    EXPECT_EQ(opacity(1), 0.45);
    ui.setOpenDragID(std::nullopt);
    EXPECT_EQ(opacity(1), 1.0);
}

TEST_F(OpenWindowsSectionTest, ARegisteredRowDroppedOnTheListIsUnregistered) {
    struct Case {
        const char* name;
        bool sourceClearedBeforeTheEnter;  // a quick drop: the release came first
        bool sourceClearedBeforeTheDrop;
        bool windowGone;  // the snapshot no longer holds it; the action decides
        std::string from;
    };
    // The log names the slot the row came from. With the marker cleared but the window still
    // registered it is still "Left", and so it is with the window gone but the marker set. Only
    // when both are lost is nothing left to tell it from, and the log says "?".
    const std::vector<Case> cases{{"from a card", false, false, false, "Left"},
                                  {"source cleared by the release", false, true, false, "Left"},
                                  {"source cleared before the drag reached the list", true, true, false, "Left"},
                                  {"window gone during the drag", false, false, true, "Left"},
                                  {"window gone, source cleared", false, true, true, "?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // A freshly generated id stands for a window that no slot holds any more.
        const Uuid id = c.windowGone ? Uuid::generate() : fill(0, {"Editor"}).back();
        ui.setRowDragSource(c.sourceClearedBeforeTheEnter ? std::nullopt : std::optional(key(0)));
        // The events only point at this data and do not own it, so it has to outlive both the
        // enter and the drop.
        const std::unique_ptr<QMimeData> data(row(id));
        QDragEnterEvent enter({100, 100}, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&section, &enter);
        // Accepted even in the case where the marker was cleared earlier, so the enter cannot
        // depend on the marker. Qt delivers no drop to a widget that refused the enter, which is
        // why the case stops here on failure.
        ASSERT_TRUE(enter.isAccepted());
        if (c.sourceClearedBeforeTheDrop) ui.setRowDragSource(std::nullopt);
        QDropEvent drop(QPointF(100, 100), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&section, &drop);
        // The removal is asked for even when the window is gone; the section leaves that decision
        // to the action.
        EXPECT_EQ(calls, (std::vector<std::string>{"remove " + id.text()}));
        EXPECT_EQ(logs.messages().back(), "SETTINGS ROW DRAG: " + c.from + " → open window list (unregister only)");
        EXPECT_FALSE(ui.rowDragSource());
    }
}

TEST_F(OpenWindowsSectionTest, OpenWindowsAndForeignTextAreRefused) {
    const Uuid id = fill(0, {"Editor"}).back();
    ui.setOpenWindows({window(11, "Editor", "draft")});
    ui.setOpenDragID(11);
    // Takes ownership of the data, so callers can pass a new payload inline, and frees it once the
    // enter event is over.
    const auto refused = [&](QMimeData* data) {
        const std::unique_ptr<QMimeData> owned(data);
        QDragEnterEvent enter({100, 100}, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&section, &enter);
        return !enter.isAccepted();
    };
    EXPECT_TRUE(refused(SlotDropFrame::payload("open:11")));
    EXPECT_TRUE(refused(SlotDropFrame::payload("no payload of ours")));
    ui.setRowDragSource(key(0));
    // The hardest case: the text is the id of a window that is registered, and a row drag is
    // marked as running. It is still refused, because plain text does not come as one of our own
    // payloads.
    auto* elsewhere = new QMimeData;
    elsewhere->setText(QString::fromStdString(id.text()));
    EXPECT_TRUE(refused(elsewhere));
    EXPECT_TRUE(calls.empty());
}

TEST_F(OpenWindowsSectionTest, AnEntryDroppedOnACardRegistersThatWindowThere) {
    ui.setOpenWindows({window(11, "Editor", "draft"), window(12, "Terminal", "")});
    SlotCard card({ui, registry, logs.log(), actions, drags}, key(1), SlotCard::Style::column, LayoutPreset::leftRight,
                  false);
    card.resize(300, 320);
    ui.setOpenDragID(11);
    dropOn(card, SlotDropFrame::payload("open:11"), {150, 100});
    // The card was built for key(1), and that slot is what reaches the action; the log below calls
    // it "Right".
    EXPECT_EQ(calls, (std::vector<std::string>{"assignOpen 11 display-alpha/1"}));
    EXPECT_EQ(logs.messages().back(), "SETTINGS OPEN LIST DRAG: Editor — draft → Right");
    EXPECT_FALSE(ui.openDragID());

    // A window the last scan no longer lists changes nothing but the marker.
    ui.setOpenDragID(99);
    dropOn(card, SlotDropFrame::payload("open:99"), {150, 100});
    // Still the one call from the first drop, so id 99 reached no action.
    EXPECT_EQ(calls.size(), 1U);
    EXPECT_FALSE(ui.openDragID());
}

}  // namespace
}  // namespace pivora

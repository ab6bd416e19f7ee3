// The settings view offscreen: the slot area's arrangement of every layout at two widths, the
// layout picker writing the edited display's layout, and what the view shows for no display,
// a switched-off display and a display with or without windows.
#include "settings-window/settings_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "settings-window/layout_picker.h"
#include "settings-window/slot_area.h"
#include "settings-window/slot_area_layout.h"
#include "settings_window_fixture.h"

namespace pivora {
namespace {

using L = LayoutPreset;

// Checks the pure arithmetic, with no widget involved. The area is 320 high, columns are 12 apart
// and rows 10 apart. Two columns at 600 are (600 - 12) / 2 = 294 wide, the second starting at 306;
// two rows are (320 - 10) / 2 = 155 high, the second starting at 165; three rows are (320 - 20) /
// 3 = 100 high.
TEST(SlotAreaLayoutTest, EveryLayoutAtTwoWidths) {
    struct Case {
        LayoutPreset preset;
        // Layouts in thirds use 816 instead of 800 as the second width: (816 - 24) / 3 is exactly
        // 264, while 776 / 3 is no whole number and the frames are compared exactly.
        double width;
        // In slot order, which for leftSplitRightBig is top left, bottom left, then the big right
        // one. A two-thirds card covers two columns and the gap between them, 2 * 192 + 12 = 396
        // at width 600, so its edges line up with those of three columns.
        std::vector<Rect> frames;
    };
    // clang-format off
    const std::vector<Case> cases{
        {L::leftRight,         600, {{0, 0, 294, 320}, {306, 0, 294, 320}}},
        {L::leftRight,         800, {{0, 0, 394, 320}, {406, 0, 394, 320}}},
        {L::fullScreen,        600, {{0, 0, 600, 320}}},
        {L::fullScreen,        800, {{0, 0, 800, 320}}},
        {L::topBottom,         600, {{0, 0, 600, 155}, {0, 165, 600, 155}}},
        {L::topBottom,         800, {{0, 0, 800, 155}, {0, 165, 800, 155}}},
        {L::threeRows,         600, {{0, 0, 600, 100}, {0, 110, 600, 100}, {0, 220, 600, 100}}},
        {L::threeRows,         800, {{0, 0, 800, 100}, {0, 110, 800, 100}, {0, 220, 800, 100}}},
        {L::threeColumns,      600, {{0, 0, 192, 320}, {204, 0, 192, 320}, {408, 0, 192, 320}}},
        {L::threeColumns,      816, {{0, 0, 264, 320}, {276, 0, 264, 320}, {552, 0, 264, 320}}},
        {L::grid2x2,           600, {{0, 0, 294, 155}, {306, 0, 294, 155}, {0, 165, 294, 155}, {306, 165, 294, 155}}},
        {L::grid2x2,           800, {{0, 0, 394, 155}, {406, 0, 394, 155}, {0, 165, 394, 155}, {406, 165, 394, 155}}},
        {L::oneThirdTwoThirds, 600, {{0, 0, 192, 320}, {204, 0, 396, 320}}},
        {L::oneThirdTwoThirds, 816, {{0, 0, 264, 320}, {276, 0, 540, 320}}},
        {L::twoThirdsOneThird, 600, {{0, 0, 396, 320}, {408, 0, 192, 320}}},
        {L::twoThirdsOneThird, 816, {{0, 0, 540, 320}, {552, 0, 264, 320}}},
        {L::leftBigRightSplit, 600, {{0, 0, 294, 320}, {306, 0, 294, 155}, {306, 165, 294, 155}}},
        {L::leftBigRightSplit, 800, {{0, 0, 394, 320}, {406, 0, 394, 155}, {406, 165, 394, 155}}},
        {L::leftSplitRightBig, 600, {{0, 0, 294, 155}, {0, 165, 294, 155}, {306, 0, 294, 320}}},
        {L::leftSplitRightBig, 800, {{0, 0, 394, 155}, {0, 165, 394, 155}, {406, 0, 394, 320}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset.rawValue()) + " " + std::to_string(c.width));
        std::vector<Rect> frames;
        for (const SlotAreaLayout::Card& card : SlotAreaLayout::cards(c.preset, c.width)) frames.push_back(card.frame);
        EXPECT_EQ(frames, c.frames);
        // Guards the table as well as the code: a row listing too few or too many frames would not
        // match the preset's own count.
        EXPECT_EQ(frames.size(), c.preset.cellCount());
    }
}

// Adds a lazily made SettingsView to the settings fixture. Tests reach the view through view(),
// and the member is destroyed before the base fixture's objects that it was given.
class SettingsViewTest : public SettingsWindowFixture {
protected:
    // Made on the first call, so a test can first set monitors and settings and then see how the
    // view starts out from them. Changes made after that call test whether the view follows.
    SettingsView& view() {
        if (!view_) {
            view_ = std::make_unique<SettingsView>(
                SettingsView::Services{ui, settings, registry, logs.log(), recordingActions()});
            view_->resize(680, 800);
            view_->show();
            // Lets the pending layout run, so that widths and card geometries are real when a test
            // reads them.
            QApplication::processEvents();
        }
        return *view_;
    }

    std::vector<QRect> cardGeometries() {
        std::vector<QRect> frames;
        for (const SlotCard* card : view().slotArea()->cards()) frames.push_back(card->geometry());
        return frames;
    }

    std::unique_ptr<SettingsView> view_;
};

TEST_F(SettingsViewTest, ThePickerWritesTheLayoutAndTheAreaFollows) {
    ASSERT_NE(view().layoutPicker(), nullptr);
    // The tool tip is the preset's raw name with an ASCII plus; the label below uses the
    // full-width one. The two are easily mixed up.
    EXPECT_EQ(view().layoutPicker()->cell(L::oneThirdTwoThirds)->toolTip().toStdString(), "1/3+2/3");
    EXPECT_EQ(LayoutPicker::label(L::oneThirdTwoThirds).toStdString(), "1/3＋2/3");
    static_cast<QAbstractButton*>(view().layoutPicker()->cell(L::grid2x2))->click();
    QApplication::processEvents();
    EXPECT_EQ(settings.layout(alpha()), L::grid2x2);
    EXPECT_TRUE(logs.messages().back().starts_with("SETTINGS: layout for ")) << logs.messages().back();
    ASSERT_EQ(view().slotArea()->cards().size(), 4u);
    EXPECT_EQ(view().layoutPicker()->selection(), L::grid2x2);
    const int width = view().slotArea()->width();
    // The formula of the layout table in whole pixels: at an area width of 600, half is 294 and
    // the right column starts at 600 - 294 = 306. Card 3 is the bottom right one, hence y = 155 +
    // 10 = 165. The width is read from the area because the view's margins take part of the 680.
    const int half = (width - 12) / 2;
    EXPECT_EQ(cardGeometries()[3], QRect(width - half, 165, half, 155));

    // The layout already chosen: logged with the same name twice, and written.
    static_cast<QAbstractButton*>(view().layoutPicker()->cell(L::grid2x2))->click();
    // Both clicks are in the log, which is not cleared in between. The first names leftRight, the
    // layout the fixture starts with.
    std::vector<std::string> clicks;
    for (const std::string& line : logs.messages()) {
        if (line.starts_with("LAYOUT PICKER: ")) clicks.push_back(line);
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"LAYOUT PICKER: click grid2x2 (was leftRight)",
                                                "LAYOUT PICKER: click grid2x2 (was grid2x2)"}));
}

TEST_F(SettingsViewTest, WithoutADisplayTheLeftAndRightCardsOfTheMainDisplayAndNoUnregisterRow) {
    // Must come before the first view(), which would otherwise be built for the fixture's display.
    ui.setMonitors({});
    view();
    EXPECT_EQ(view().layoutPicker(), nullptr);
    bool said = false;
    for (const QLabel* label : view().findChildren<QLabel*>())
        said |= label->text() == QString::fromUtf8("モニターを検出できません");
    EXPECT_TRUE(said);
    ASSERT_EQ(view().slotArea()->cards().size(), 2u);
    // With no display to edit, the cards still need a display in their keys and take the
    // registry's main one.
    EXPECT_EQ(view().slotArea()->cards()[0]->key().display, registry.state().mainID);
    EXPECT_EQ(view().unregisterAllButton(), nullptr);
}

TEST_F(SettingsViewTest, TheUnregisterAllButtonNeedsAWindowOfTheDisplayHiddenSlotsIncluded) {
    ASSERT_NE(view().unregisterAllButton(), nullptr);
    EXPECT_FALSE(view().unregisterAllButton()->isEnabled());
    // Slot 3 has no card in the two-slot layout in force here, yet a window in it enables the
    // button. The view already exists, so this also shows that it follows the change.
    fill(3, {"parked"});
    EXPECT_TRUE(view().unregisterAllButton()->isEnabled());
    view().unregisterAllButton()->click();
    // The view just passes the request on, once and without a question; asking is the controller's
    // part.
    EXPECT_EQ(calls, (std::vector<std::string>{"unregisterDisplay display-alpha"}));
}

TEST_F(SettingsViewTest, ASwitchedOffDisplayIsAPreview) {
    // A copy of the first display with its own id and name, and not the main one. Nothing here
    // switches it on, so choosing it for editing gives the OFF state that the header spells out.
    MonitorInfo beta = alpha();
    beta.id = "display-beta";
    beta.name = "Beta";
    beta.isMain = false;
    ui.setMonitors({alpha(), beta});
    settings.setSettingsMonitorID(beta.id);
    fill(0, {"A"});
    view();
    const auto* header = view().findChild<QLabel*>("layoutHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text().toStdString(), "Beta のレイアウト（OFF：レイアウトは保存のみ。ONにすると適用されます）");
    EXPECT_EQ(view().unregisterAllButton(), nullptr);
    EXPECT_FALSE(view().slotArea()->cards()[0]->acceptDrops());
}

}  // namespace
}  // namespace pivora

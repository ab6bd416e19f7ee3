// The slot outlines and the pointer card offscreen: outlines redrawn only when their
// highlight or cells change, panels kept per display, all of a panel shown under a
// compositor and the shaped fallback without one; the card's follow, absorb and dismiss,
// and its status line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "display/display_registry.h"
#include "engine/decorative_panels.h"
#include "overlay/pointer_card_panel.h"
#include "overlay/slot_outline_panels.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

// Drives the outline panels and the pointer card through a drag's steps and reads back geometry,
// mask, paint counts and status text. The fixture owns one display registry with two displays; the
// outlines and the card take their displays and layout from it, so a test changes the setup by
// configuring the registry again and then calling show. Paints and the card's disappearance happen
// in the event loop, which is why the tests pump events or wait before they compare.
constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

MonitorInfo monitor(const std::string& id, Rect frame, bool main) {
    MonitorInfo info;
    info.id = id;
    info.name = id;
    info.size = frame.size();
    info.isMain = main;
    info.visibleFrame = frame;
    return info;
}

class DragFeedbackTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget; this runs before any fixture of the
    // suite is constructed.
    static void SetUpTestSuite() { testApplication(); }

    DragFeedbackTest() { configure({"display-a", "display-b"}); }

    // Both monitors are reported each time and only the enabled set varies, so leaving display-b
    // out means switched off, not unplugged. Display-b begins at x 1000, where display-a ends.
    void configure(std::set<std::string> enabled, LayoutPreset layout = LayoutPreset::leftRight) {
        DisplayRegistry::Choices choices;
        choices.enabled = std::move(enabled);
        choices.layoutFor = [layout](const std::string&) { return layout; };
        choices.settingsSelection = "display-a";
        registry.configure(
            {monitor("display-a", {0, 0, 1000, 700}, true), monitor("display-b", {1000, 0, 800, 600}, false)}, choices);
    }

    // Lets queued paints happen.
    static void settle() {
        // Several rounds, since handling one event can post another.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    DisplayRegistry registry;
    // Read through the lambda below at the time of the call, so a test can change it after the
    // panels are constructed, as long as it does so before show.
    bool composited = true;
    // Declared after the registry it refers to, so it is constructed later and destroyed earlier.
    SlotOutlinePanels outlines{registry, [this] { return composited; }};
};

TEST_F(DragFeedbackTest, OutlinesRedrawOnlyWhenTheHighlightMoves) {
    const SlotKey aLeft{"display-a", SlotID{0}}, aRight{"display-a", SlotID{1}};
    outlines.show(aLeft);
    settle();
    const SlotOutlineView* a = outlines.panel("display-a");
    const SlotOutlineView* b = outlines.panel("display-b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->isShowing() && b->isShowing());
    EXPECT_EQ(a->geometry(), QRect(0, 0, 1000, 700));
    // The counts are a baseline only once both first paints have happened; a late first paint
    // would look like a redraw below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->paintCount() > 0 && b->paintCount() > 0; }, waitMs));
    const int aPaints = a->paintCount(), bPaints = b->paintCount();

    outlines.show(aLeft);  // the pointer moved within the slot
    outlines.show(aLeft);
    settle();
    EXPECT_EQ(a->paintCount(), aPaints);
    EXPECT_EQ(b->paintCount(), bPaints);

    outlines.show(aRight);  // into the next slot: every view learns the new highlight once
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->paintCount() == aPaints + 1; }, waitMs));
    // The wait above ends at the first new paint; these extra rounds give a surplus second one the
    // chance to show up in the count.
    settle();
    EXPECT_EQ(a->paintCount(), aPaints + 1);
    EXPECT_EQ(a->highlight(), aRight);
    EXPECT_EQ(b->highlight(), aRight) << "drawn in the normal style there: no cell of b has that key";
}

TEST_F(DragFeedbackTest, APanelPerDisplayKeptAcrossItsAbsence) {
    outlines.show(std::nullopt);
    const SlotOutlineView* b = outlines.panel("display-b");
    ASSERT_TRUE(b && b->isShowing());
    // The pointer b is kept and used while its display is off, so the panel must be hidden here,
    // not destroyed.
    configure({"display-a"});
    outlines.show(std::nullopt);
    EXPECT_FALSE(b->isShowing()) << "a display that is off shows no outlines";
    configure({"display-a", "display-b"});
    outlines.show(std::nullopt);
    EXPECT_EQ(outlines.panel("display-b"), b) << "the returning display reuses its panel";
    EXPECT_TRUE(b->isShowing());
    outlines.hide();
    EXPECT_FALSE(outlines.panel("display-a")->isShowing());
    EXPECT_FALSE(b->isShowing());
}

// A display without a visible frame (the placeholder before any display is known, or one
// without area) gets no panel, and hiding then touches none.
TEST_F(DragFeedbackTest, ADisplayWithoutAVisibleFrameGetsNoPanel) {
    DisplayRegistry unconfigured;
    SlotOutlinePanels none{unconfigured, [] { return true; }};
    none.show(std::nullopt);
    EXPECT_EQ(none.panel(std::string(DisplayRegistry::placeholderID)), nullptr);
    none.hide();

    MonitorInfo arealess = monitor("display-a", {0, 0, 1000, 700}, true);
    arealess.visibleFrame.reset();
    DisplayRegistry::Choices choices;
    choices.enabled = {"display-a"};
    registry.configure({arealess}, choices);
    // The first show of this test: the fixture's constructor configured display-a with a frame but
    // made no panel, so none can be left over from that.
    outlines.show(std::nullopt);
    EXPECT_EQ(outlines.panel("display-a"), nullptr);
    outlines.hide();
}

// Cut to nothing between drags, and to all of the panel at each showing, of whatever size
// its display has now: a compositor may go on drawing a window through its last cut once
// the cut is removed.
TEST_F(DragFeedbackTest, WithACompositorAllOfThePanelShowsAtEveryShowing) {
    outlines.show(std::nullopt);
    const SlotOutlineView* a = outlines.panel("display-a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mask(), QRegion(0, 0, 1000, 700));
    outlines.hide();
    EXPECT_TRUE(a->isVisible());
    // The intersection is tested, not the mask itself: Qt takes an empty region as no mask at all,
    // so hiding a mapped window this way needs a region that lies outside its rectangle.
    EXPECT_TRUE(a->mask().intersected(a->rect()).isEmpty());

    DisplayRegistry::Choices choices;
    choices.enabled = {"display-a"};
    registry.configure({monitor("display-a", {0, 0, 1200, 800}, true)}, choices);
    outlines.show(std::nullopt);
    // A mask kept from the first showing would still end at 1000 by 700 and cut off the right and
    // bottom of the larger panel.
    EXPECT_EQ(a->mask(), QRegion(0, 0, 1200, 800));
}

TEST_F(DragFeedbackTest, WithoutACompositorOnlyTheOutlinesAndLabelsShow) {
    composited = false;
    outlines.show(std::nullopt);
    const SlotOutlineView* a = outlines.panel("display-a");
    ASSERT_TRUE(a);
    const QRegion mask = a->mask();
    // On a display 1000 wide, x 250 is the middle of the left half, well away from the outline's
    // rounded or inset ends.
    EXPECT_TRUE(mask.contains(QPoint(250, 12))) << "the left outline's top edge";
    EXPECT_FALSE(mask.contains(QPoint(100, 100))) << "inside the outline, away from the label";
    EXPECT_FALSE(mask.contains(QPoint(5, 5))) << "the inset";
}

TEST_F(DragFeedbackTest, TheCardFollowsAndIsAbsorbedOrDismissed) {
    PointerCardPanel card(
        registry, [](std::int32_t) { return QImage(); }, [] { return true; });
    // Without a show there is no card content, so a stray pointer move must leave the window down.
    card.follow({10, 10}, std::nullopt);
    EXPECT_FALSE(card.isShowing()) << "no follow before a show";

    card.show(42, "Files", "");
    EXPECT_TRUE(card.isActive());
    EXPECT_FALSE(card.isShowing()) << "the first follow shows it";
    card.follow({300, 200}, std::nullopt);
    EXPECT_TRUE(card.isShowing());
    // The window is registered under its native id, which the panel has by the time it is showing.
    EXPECT_TRUE(DecorativePanels::stored().contains(static_cast<std::int64_t>(card.windowHandle()->winId())))
        << "a press over the card, as it shrinks away, is not refused as one on our window";
    // The card hangs 14 to the right of and below the pointer: 300 + 14 = 314 and 200 + 14 = 214.
    // The later move to x 310 gives 324 by the same offset.
    EXPECT_EQ(card.geometry(), QRect(314, 214, 320, 96));
    EXPECT_EQ(card.status(), QStringLiteral("左または右へドラッグ"));
    card.follow({310, 200}, SlotID{1});
    EXPECT_EQ(card.geometry().topLeft(), QPoint(324, 214));
    EXPECT_EQ(card.status(), QStringLiteral("右枠に登録 →"));

    card.absorb({500, 100, 400, 600});
    // Active ends as soon as absorb is called, while the window goes away later; the two states
    // are separate, and follow depends on the first.
    EXPECT_FALSE(card.isActive());
    card.follow({0, 0}, std::nullopt);
    EXPECT_EQ(card.geometry().topLeft(), QPoint(324, 214)) << "no follow once absorbed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.isShowing(); }, waitMs));
    // The same window serves the next show, so a lowered opacity left behind would make that card
    // start out faded.
    EXPECT_EQ(card.windowOpacity(), 1.0);

    card.show(42, "Files", "");
    card.follow({300, 200}, std::nullopt);
    card.dismiss();
    EXPECT_FALSE(card.isShowing()) << "dismissed at once";
    EXPECT_FALSE(card.isActive());

    PointerCardPanel never(
        registry, [](std::int32_t) { return QImage(); }, [] { return true; });
    // Shown but never followed, so the card has no place on screen yet; absorb must end it without
    // bringing the window up.
    never.show(42, "Files", "");
    never.absorb({0, 0, 10, 10});
    EXPECT_FALSE(never.isActive());
    EXPECT_FALSE(never.isShowing());
}

// The text depends on layout and slot together: slot 0 is the left one in leftRight but the whole
// screen in fullScreen. In the last row slot 2 does not exist in a one-slot layout, so the general
// prompt is expected, as if nothing were hovered.
TEST(PointerCardStatusTest, Table) {
    const struct {
        LayoutPreset layout;
        std::optional<SlotID> hover;
        const char* text;
    } cases[] = {
        {LayoutPreset::leftRight, std::nullopt, "左または右へドラッグ"},
        {LayoutPreset::grid2x2, std::nullopt, "登録したい枠へドラッグ"},
        {LayoutPreset::leftRight, SlotID{0}, "← 左枠に登録"},
        {LayoutPreset::leftRight, SlotID{1}, "右枠に登録 →"},
        {LayoutPreset::fullScreen, SlotID{0}, "全画面枠に登録"},
        {LayoutPreset::grid2x2, SlotID{2}, "左下枠に登録"},
        {LayoutPreset::fullScreen, SlotID{2}, "登録したい枠へドラッグ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PointerCardPanel::status(c.layout, c.hover), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace pivora

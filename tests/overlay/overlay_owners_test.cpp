// The switch highlight and the display flash, offscreen: one panel per slot or display,
// reused for every later flash, placed where it belongs and ordered out after its time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QTest>
#include <QWidget>

#include "overlay/monitor_flash.h"
#include "overlay/overlay_panel.h"
#include "overlay/switch_highlight.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

// Flashes two kinds of overlay through their owners and finds the resulting panels by object name
// among the application's top-level widgets. A shared helper checks that a key keeps its panel and
// that the panels go down by themselves; each test then flashes its first key once more and checks
// the rectangle. Because the search covers the whole process, the counts hold only while no other
// owner of the same panels is alive.
constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

// Flashes the first key twice and the second once; `flash` takes the key's index.
::testing::AssertionResult usesOnePanelPerKey(const QString& panelName, const std::function<void(int)>& flash) {
    flash(0);
    const QList<OverlayPanel*> first = topLevelWidgetsNamed<OverlayPanel>(panelName);
    if (first.size() != 1) return ::testing::AssertionFailure() << first.size() << " panels after one flash";
    flash(0);
    // The lists hold pointers, so equality means the very same panel, not just the same number of
    // them.
    if (topLevelWidgetsNamed<OverlayPanel>(panelName) != first)
        return ::testing::AssertionFailure() << "the key's panel was not reused";
    flash(1);
    const QList<OverlayPanel*> both = topLevelWidgetsNamed<OverlayPanel>(panelName);
    if (both.size() != 2) return ::testing::AssertionFailure() << both.size() << " panels for two keys";
    for (const OverlayPanel* panel : both) {
        // Checked without pumping events after the last flash, so no timer has had the chance to
        // take a panel down.
        if (!panel->isShowing()) return ::testing::AssertionFailure() << "a flashed panel is not shown";
    }
    // Nothing hides the panels explicitly; the wait runs the event loop in which their own timing
    // ends them.
    const bool allOut = QTest::qWaitFor(
        [&] { return std::ranges::none_of(both, [](const OverlayPanel* panel) { return panel->isShowing(); }); },
        waitMs);
    if (!allOut) return ::testing::AssertionFailure() << "a panel stayed up";
    return ::testing::AssertionSuccess();
}

class OverlayOwnersTest : public ::testing::Test {
protected:
    // The application must exist before either owner makes a widget.
    static void SetUpTestSuite() { testApplication(); }
};

TEST_F(OverlayOwnersTest, SwitchHighlightKeepsOnePanelPerSlotJustInsideIt) {
    SwitchHighlight highlight(switchHighlightStyle(), [] { return true; });
    const SlotKey keys[] = {{"display-a", SlotID{0}}, {"display-a", SlotID{1}}};
    const Rect frames[] = {{100, 50, 800, 600}, {900, 50, 800, 600}};
    // The helper passes only the indices 0 and 1, which pick a key and its frame from the two
    // arrays.
    EXPECT_TRUE(usesOnePanelPerKey(QStringLiteral("switchHighlightPanel"),
                                   [&](int i) { highlight.flash(keys[i], frames[i]); }));

    // Both panels are down after the helper, so the showing one found below can only come from
    // this flash.
    highlight.flash(keys[0], frames[0]);
    const QList<OverlayPanel*> panels = topLevelWidgetsNamed<OverlayPanel>(QStringLiteral("switchHighlightPanel"));
    const bool placed = std::ranges::any_of(panels, [](const OverlayPanel* panel) {
        // One unit in from each side of the slot: 100 + 1, 50 + 1, 800 - 2 and 600 - 2.
        return panel->isShowing() && panel->geometry() == QRect(101, 51, 798, 598);
    });
    EXPECT_TRUE(placed);
}

TEST_F(OverlayOwnersTest, MonitorFlashKeepsOnePanelPerDisplayOverItsWholeFrame) {
    MonitorFlash flash(monitorFlashStyle(), [] { return true; });
    const std::string displays[] = {"display-a", "display-b"};
    const Rect frames[] = {{0, 0, 800, 600}, {800, 0, 1024, 768}};
    EXPECT_TRUE(
        usesOnePanelPerKey(QStringLiteral("monitorFlashPanel"), [&](int i) { flash.flash(displays[i], frames[i]); }));

    flash.flash(displays[0], frames[0]);
    const QList<OverlayPanel*> panels = topLevelWidgetsNamed<OverlayPanel>(QStringLiteral("monitorFlashPanel"));
    const bool placed = std::ranges::any_of(panels, [](const OverlayPanel* panel) {
        // No inset here, unlike the slot highlight: the panel's rectangle equals the display's
        // frame.
        return panel->isShowing() && panel->geometry() == QRect(0, 0, 800, 600);
    });
    EXPECT_TRUE(placed);
}

}  // namespace
}  // namespace pivora

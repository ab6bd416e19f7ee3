// The overlay window of the display flash and the switch highlight, offscreen: how it shows,
// what it draws, when it goes, and where a desktop rectangle lands in Qt's coordinates.
#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "engine/decorative_panels.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_panel.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

constexpr int waitMs = 10000;    // a bound for a loaded machine, not an expected duration
constexpr int neverMs = 600000;  // longer than any test runs

const OverlayLook look{.colour = QColor(200, 40, 10),
                       .borderWidth = 6,
                       .cornerRadius = 8,
                       .glowInset = 3,
                       .glowCornerRadius = 6,
                       .glowOpacity = 0.3,
                       .glowRadius = 11};

constexpr OverlayTiming staysUp{.fadeMs = neverMs, .holdFraction = 0, .deadlineMs = neverMs};

class OverlayPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    static std::unique_ptr<OverlayPanel> makePanel(const OverlayTiming& timing) {
        return std::make_unique<OverlayPanel>(QStringLiteral("testPanel"), look, timing);
    }

    const QRect geometry{100, 50, 400, 300};
};

TEST_F(OverlayPanelTest, ShowsClickThroughWithoutTakingTheFocusAndRegistersItsWindow) {
    QWidget focused;
    focused.show();
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused, waitMs));

    const auto panel = makePanel(staysUp);
    panel->flash(geometry, true);
    QCoreApplication::processEvents();

    ASSERT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->geometry(), geometry);
    const QWindow* window = panel->windowHandle();
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(QGuiApplication::focusWindow(), focused.windowHandle());
    EXPECT_FALSE(panel->isActiveWindow());
    EXPECT_TRUE(DecorativePanels::stored().contains(static_cast<std::int64_t>(window->winId())));
}

TEST_F(OverlayPanelTest, DrawsItsBorderOverAGlowThatFadesTowardsAClearMiddle) {
    const auto panel = makePanel(staysUp);
    panel->flash(geometry, true);
    const QImage image = panel->grab().toImage();

    EXPECT_EQ(image.pixelColor(200, 2), look.colour);  // the border, at full strength
    const QColor nearBorder = image.pixelColor(200, 8);
    const QColor fartherIn = image.pixelColor(200, 20);
    EXPECT_GT(nearBorder.alphaF(), fartherIn.alphaF());
    EXPECT_GT(fartherIn.alphaF(), 0);
    EXPECT_LT(nearBorder.alphaF(), look.glowOpacity);
    EXPECT_EQ(image.pixelColor(200, 150).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
}

TEST_F(OverlayPanelTest, WithoutACompositorIsCutToItsBorder) {
    const auto panel = makePanel(staysUp);
    panel->flash(geometry, false);
    const QRegion mask = panel->mask();
    EXPECT_TRUE(mask.contains(QPoint(200, 2)));
    EXPECT_TRUE(mask.contains(QPoint(2, 150)));
    EXPECT_TRUE(mask.contains(QPoint(397, 150)));
    EXPECT_FALSE(mask.contains(QPoint(200, 8)));  // just inside the border
    EXPECT_FALSE(mask.contains(QPoint(200, 150)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    // Nothing blends: a pixel of the mask left unpainted would show black on the screen.
    const QImage image = panel->grab().toImage();
    for (const QRect& band : mask) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                ASSERT_EQ(image.pixelColor(x, y), look.colour) << "at " << x << "," << y;
            }
        }
    }

    // Where a compositor blends it, all of it shows.
    panel->flash(geometry, true);
    EXPECT_EQ(panel->mask(), QRegion(panel->rect()));
}

TEST_F(OverlayPanelTest, StartsEveryFlashAtFullStrengthAndEndsFaded) {
    const auto panel = makePanel({.fadeMs = 50, .holdFraction = 0, .deadlineMs = neverMs});
    panel->flash(geometry, true);
    EXPECT_EQ(panel->strength(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isShowing(); }, waitMs));
    EXPECT_EQ(panel->strength(), 0);

    panel->flash(geometry, true);
    EXPECT_TRUE(panel->isShowing());
    EXPECT_EQ(panel->strength(), 1);
}

struct OrderOutCase {
    const char* name;
    OverlayTiming timing;
};

class OverlayPanelOrderOutTest : public OverlayPanelTest, public ::testing::WithParamInterface<OrderOutCase> {};

TEST_P(OverlayPanelOrderOutTest, IsOrderedOutAfterItsTime) {
    const auto panel = makePanel(GetParam().timing);
    panel->flash(geometry, true);
    ASSERT_TRUE(panel->isShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isShowing(); }, waitMs));
    // Out of sight, yet still mapped: cut to a region that misses the window.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->mask().isEmpty());
    EXPECT_TRUE(panel->mask().intersected(panel->rect()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Timings, OverlayPanelOrderOutTest,
    ::testing::Values(OrderOutCase{"WhenTheFadeEnds", {.fadeMs = 50, .holdFraction = 0, .deadlineMs = neverMs}},
                      OrderOutCase{"WhenAHeldFadeEnds", {.fadeMs = 50, .holdFraction = 0.3, .deadlineMs = neverMs}},
                      OrderOutCase{"AtTheDeadline", {.fadeMs = neverMs, .holdFraction = 0, .deadlineMs = 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// A probe timer started between the flashes expires after the first flash's deadline and
// before the second's (timers of one length fire in the order they were started), so it
// sees what the first deadline left behind.
struct DeadlineCase {
    const char* name;
    int flashes;
    bool upAtTheFirstDeadline;
};

class OverlayPanelDeadlineTest : public OverlayPanelTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(OverlayPanelDeadlineTest, OnlyTheNewestFlashOrdersThePanelOut) {
    constexpr int deadlineMs = 200;
    const auto panel = makePanel({.fadeMs = neverMs, .holdFraction = 0, .deadlineMs = deadlineMs});
    panel->flash(geometry, true);
    bool probed = false;
    bool upAtProbe = false;
    QTimer::singleShot(deadlineMs, panel.get(), [&] {
        probed = true;
        upAtProbe = panel->isShowing();
    });
    for (int i = 1; i < GetParam().flashes; ++i) panel->flash(geometry, true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return probed; }, waitMs));
    EXPECT_EQ(upAtProbe, GetParam().upAtTheFirstDeadline);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isShowing(); }, waitMs));
}

INSTANTIATE_TEST_SUITE_P(Flashes, OverlayPanelDeadlineTest,
                         ::testing::Values(DeadlineCase{"OneFlash", 1, false}, DeadlineCase{"NewerFlash", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GeometryCase {
    const char* name;
    Rect global;
    QRect screenGeometry;
    qreal devicePixelRatio;
    QRect expected;
};

class OverlayGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(OverlayGeometryTest, ScalesDistancesFromTheScreensCorner) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(qtGeometry(c.global, c.screenGeometry, c.devicePixelRatio), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OverlayGeometryTest,
    ::testing::Values(
        GeometryCase{"Unscaled", {100, 50, 800, 600}, {0, 0, 1920, 1080}, 1, {100, 50, 800, 600}},
        GeometryCase{"DoubleAtTheOrigin", {200, 100, 400, 300}, {0, 0, 960, 540}, 2, {100, 50, 200, 150}},
        // Qt keeps the second screen's corner at its device position, 1920.
        GeometryCase{"DoubleOnASecondScreen", {2020, 100, 400, 200}, {1920, 0, 1280, 720}, 2, {1970, 50, 200, 100}},
        GeometryCase{"OneAndAHalf", {300, 150, 600, 450}, {0, 0, 1280, 720}, 1.5, {200, 100, 400, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayPanelTest, DesktopRectanglesLandOnTheScreenHoldingThem) {
    // The offscreen platform's one screen: at the origin, unscaled.
    EXPECT_EQ(qtGeometry(Rect{10, 20, 300, 200}), QRect(10, 20, 300, 200));
}

}  // namespace
}  // namespace pivora

// The display palette: its geometry and placement as tables, and offscreen the strip's
// clicks, drags, showing and context menu.
#include "app/display_palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include "app/display_palette_layout.h"
#include "settings/point_text.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

using namespace PaletteLayout;

// Tiles are 104 wide with 6 points of padding around and between them, so three need 6 + 3 * 104 +
// 2 * 6 + 6 = 336, and tile 2 starts at 6 + 2 * 110 = 226.
TEST(PaletteLayoutTest, TheStripHasOneTileOfRoomPerDisplayAndAtLeastOne) {
    EXPECT_EQ(stripSize(0), (Size{116, 62}));
    EXPECT_EQ(stripSize(1), (Size{116, 62}));
    EXPECT_EQ(stripSize(3), (Size{336, 62}));
    EXPECT_EQ(tileRect(2), (Rect{226, 6, 104, 50}));
}

// The smaller of 28 / width and 20 / height sets the scale: 1080 x 1920 takes 20 / 1920 and
// becomes 11.25 wide. A zero or negative side leaves no usable ratio and gives 28 x 17.5, while
// 1400 x 1000 meets both limits at once.
TEST(PaletteLayoutTest, TheGlyphKeepsTheDisplaysProportionsWithin28By20) {
    struct Case {
        Size display;
        Size glyph;
    };
    const Case cases[] = {
        {{1920, 1080}, {28, 15.75}}, {{1080, 1920}, {11.25, 20}}, {{1000, 0}, {28, 17.5}},
        {{0, -5}, {28, 17.5}},       {{1400, 1000}, {28, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display.width) + " x " + std::to_string(c.display.height));
        EXPECT_EQ(glyphSize(c.display), c.glyph);
    }
}

// A tile owns its left and top edges but not its bottom one: tile 0 spans y 6 to 56, so y 56 is
// outside, and x 116 already belongs to tile 1. A third tile would cover x 230, so it is the count
// of 2 that rules that point out.
TEST(PaletteLayoutTest, AReleaseSelectsTheTileUnderItAndNothingBetweenOrBeyondTiles) {
    struct Case {
        const char* name;
        Point at;
        std::optional<std::size_t> tile;
    };
    const Case cases[] = {
        {"first tile's corner", {6, 6}, 0},
        {"left pad", {5, 30}, std::nullopt},
        {"gap", {112, 30}, std::nullopt},
        {"second tile", {116, 55}, 1},
        {"below the tiles", {50, 56}, std::nullopt},
        {"past the last tile", {230, 30}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tileAt(c.at, 2), c.tile);
    }
    // The strip keeps room for one tile without displays, yet that empty place cannot be selected.
    EXPECT_EQ(tileAt({10, 10}, 0), std::nullopt);
}

TEST(PaletteLayoutTest, APlaceOffEveryScreenFallsBackToTheDefault) {
    const std::vector<Rect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const Size strip = stripSize(2);
    // The default lies 16 points in from the area's top right corner: 1920 - 226 - 16 = 1678
    // across and 24 + 16 = 40 down.
    const Point fallback = defaultOrigin(strip, {0, 24, 1920, 1056}, 1);
    EXPECT_EQ(fallback, (Point{1678, 40}));
    struct Case {
        const char* name;
        Point wanted;
        bool kept;
    };
    // Hanging over an edge is allowed: at x 3000 the strip ends at 3226, past the second screen's
    // 3200. On the left, x -217 leaves its right edge at 9 and is kept, while -218 leaves it at 8
    // and falls back.
    const Case cases[] = {
        {"inside the first screen", {100, 100}, true},   {"on the second screen", {3000, 900}, true},
        {"9 points still on screen", {-217, 500}, true}, {"8 points on screen, the inset misses", {-218, 500}, false},
        {"below every screen", {100, 1100}, false},      {"where a removed display was", {-2000, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeOrigin(c.wanted, strip, screens, fallback, 1), c.kept ? c.wanted : fallback);
    }
}

TEST(PaletteLayoutTest, TheOriginTextReadsBack) {
    for (const Point origin : {Point{120, 40}, Point{-3.5, 200}, Point{0, 0}, Point{3000, -12}}) {
        const std::string text = originText(origin);
        SCOPED_TRACE(text);
        EXPECT_EQ(parsePointText(text), origin);
    }
    EXPECT_EQ(originText({120, 40}), "{120, 40}");
    EXPECT_EQ(parsePointText("{120; 40}"), std::nullopt);
}

TEST(PaletteLayoutTest, ADragStartsAtThreePoints) {
    EXPECT_FALSE(isDrag({10, 10}, {12, 12}));  // 2.83
    EXPECT_TRUE(isDrag({10, 10}, {13, 10}));
    // Offsets of 2 and 2.5 are both under three, but their length is sqrt(4 + 6.25) = 3.2: the
    // straight-line distance decides, not either axis.
    EXPECT_TRUE(isDrag({10, 10}, {8, 7.5}));
}

class DisplayPaletteTest : public ::testing::Test {
protected:
    // Runs before the first fixture is built, because `palette` is a widget member and Qt needs a
    // QApplication before any widget exists.
    static void SetUpTestSuite() { testApplication(); }

    DisplayPaletteTest() {
        palette.setContent({{"display-a", 1, "Alpha", {1920, 1080}}, {"display-b", 2, "Beta", {1080, 1920}}},
                           "display-a");
        palette.onSelect = [this](const std::string& id) { selected.push_back(id); };
        palette.onMoved = [this](Point origin) { moved.push_back(origin); };
        palette.apply(PaletteMode::shown, Point{100, 100});
    }

    // A press at `from` in the strip, moves by `path`, the release at the last point;
    // `beforeRelease` runs between the last move and the release.
    void drag(QPointF from, const std::vector<QPointF>& path, const std::function<void()>& beforeRelease = {}) {
        const QPointF global = QPointF(palette.pos()) + from;
        send(QEvent::MouseButtonPress, from, global, Qt::LeftButton);
        QPointF at = global;
        // Steps are offsets from the press and do not add up: {2, 0} then {3, 0} ends 3 points
        // away, not 5. An empty path releases at the press, which makes a plain click.
        for (const QPointF step : path) {
            at = global + step;
            // The strip may have moved since the last event, so the local point is worked out
            // again from its current position.
            send(QEvent::MouseMove, at - QPointF(palette.pos()), at, Qt::NoButton);
        }
        if (beforeRelease) beforeRelease();
        send(QEvent::MouseButtonRelease, at - QPointF(palette.pos()), at, Qt::LeftButton);
    }

    void send(QEvent::Type type, QPointF local, QPointF global, Qt::MouseButton button) {
        // Qt reports the buttons still held after the event, so the release must carry none.
        QMouseEvent event(type, local, local, global, button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        // Delivery is synchronous: the handlers have run when this returns, and a test can check
        // the results at once.
        QApplication::sendEvent(&palette, &event);
    }

    DisplayPalette palette;
    std::vector<std::string> selected;
    std::vector<Point> moved;
};

TEST_F(DisplayPaletteTest, ItIsAFramelessToolThatNeverTakesTheFocus) {
    const Qt::WindowFlags flags = palette.windowFlags();
    // Window types share bits, so the type is compared through the mask; testFlag(Qt::Tool) would
    // also accept Qt::SplashScreen.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(palette.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(palette.size(), QSize(226, 62));
}

TEST_F(DisplayPaletteTest, ADragOfTwoPointsIsAClickOnTheTileUnderTheRelease) {
    drag({150, 30}, {{1, 1}, {2, 0}});
    EXPECT_EQ(selected, std::vector<std::string>{"display-b"});
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(palette.pos(), QPoint(100, 100));
}

TEST_F(DisplayPaletteTest, ADragOfThreePointsMovesTheStripAndReportsItsPlaceOnceAtTheRelease) {
    // The second step reaches the threshold, and the last puts the strip at 100 + 40, 100 + 25.
    // The release is over a tile but must not select it.
    drag({150, 30}, {{2, 0}, {3, 0}, {40, 25}});
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(palette.pos(), QPoint(140, 125));
    EXPECT_EQ(moved, (std::vector<Point>{{140, 125}}));
}

// The window system reports an earlier step's place late, or a display change re-places the
// strip, after the last move: the strip still lands where the pointer left it.
TEST_F(DisplayPaletteTest, ADraggedStripLandsWhereThePointerLeftItWhateverMovedItInBetween) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a late report of an earlier step", [this] { palette.move(105, 100); }},
        {"a re-place for the displays", [this] { palette.followScreens(); }},
    };
    for (const auto& [name, interference] : cases) {
        SCOPED_TRACE(name);
        // Both cases share one palette, so the place and the recorded moves are reset; otherwise
        // the second drag would start from 140, 125.
        palette.apply(PaletteMode::shown, Point{100, 100});
        moved.clear();
        drag({150, 30}, {{5, 0}, {40, 25}}, interference);
        EXPECT_EQ(palette.pos(), QPoint(140, 125));
        EXPECT_EQ(moved, (std::vector<Point>{{140, 125}}));
    }
}

TEST_F(DisplayPaletteTest, AClickBetweenTilesSelectsNothing) {
    drag({112, 30}, {});
    // Below the second tile, whose bottom edge is at 56, but still within the strip's height of
    // 62.
    drag({150, 59}, {});
    EXPECT_TRUE(selected.empty());
}

TEST_F(DisplayPaletteTest, ItShowsAtItsPlaceOrTopRightAndGrowsFromItsCorner) {
    palette.apply(PaletteMode::hidden, std::nullopt);
    EXPECT_FALSE(palette.isVisible());
    palette.apply(PaletteMode::shown, std::nullopt);  // its own last place
    EXPECT_EQ(palette.pos(), QPoint(100, 100));
    // Losing a display narrows the strip from 226 to 116 while its top left corner stays put.
    palette.setContent({{"display-a", 1, "Alpha", {1920, 1080}}}, "display-a");
    EXPECT_EQ(palette.geometry(), QRect(100, 100, 116, 62));

    palette.apply(PaletteMode::shown, Point{-5000, -5000});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1; 116 is the one-tile width and 16 the
    // margin.
    EXPECT_EQ(palette.pos(), QPoint(area.right() + 1 - 116 - 16, area.top() + 16));
}

TEST_F(DisplayPaletteTest, ItsMenuOpensTheSettingsWhileTheyAreClosedAndHidesTheStrip) {
    int settings = 0;
    int hides = 0;
    bool settingsOpen = true;
    palette.onOpenSettings = [&] { ++settings; };
    palette.onHide = [&] { ++hides; };
    palette.isSettingsOpen = [&] { return settingsOpen; };

    std::unique_ptr<QMenu> menu = palette.makeContextMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Settingsを開く");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "パレットを隠す");
    menu->actions()[1]->trigger();
    EXPECT_EQ(hides, 1);

    settingsOpen = false;
    // The first menu was built while the settings counted as open, so a new one is made to see the
    // changed answer.
    menu = palette.makeContextMenu();
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(settings, 1);
}

}  // namespace
}  // namespace pivora

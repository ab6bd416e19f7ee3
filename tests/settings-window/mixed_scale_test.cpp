// Two screens side by side, the right one drawn at scale 2 (QT_SCREEN_SCALE_FACTORS), as X
// reports them: each screen's corner at its place in root pixels, distances from it halved
// on the right one. The conversion between Qt's and root coordinates there.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "overlay/overlay_geometry.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

// Before the application: the platform's screens and their scales.
const bool screensChosen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TWO_SCREENS_CONFIG, 1);
    ::setenv("QT_SCREEN_SCALE_FACTORS", "LEFT=1;RIGHT=2", 1);
    return true;
}();

class MixedScaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    void SetUp() override {
        ASSERT_TRUE(screensChosen);
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
    }
};

TEST_F(MixedScaleTest, EachScreenConvertsFromItsOwnCornerAtItsOwnScale) {
    const QScreen* right = QGuiApplication::screens().at(1);
    ASSERT_EQ(right->devicePixelRatio(), 2);
    EXPECT_EQ(right->geometry(), QRect(640, 0, 640, 540));
    EXPECT_EQ(rootGeometry(*right), (Rect{640, 0, 1280, 1080}));
    struct Case {
        const char* name;
        Rect root;
        QRect qt;
        double scale;
    };
    const Case cases[] = {
        {"left screen", {100, 50, 400, 300}, {100, 50, 400, 300}, 1},
        {"right screen", {700, 100, 400, 200}, {670, 50, 200, 100}, 2},
        {"right screen's corner", {640, 0, 2, 2}, {640, 0, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qtGeometry(c.root), c.qt);
        EXPECT_EQ(rootGeometry(QRectF(c.qt)), c.root);
        EXPECT_EQ(qtPoint(c.root.origin()), c.qt.topLeft());
        EXPECT_EQ(scaleAt(c.root.center()), c.scale);
    }
}

}  // namespace
}  // namespace pivora

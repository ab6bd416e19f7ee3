// The guide offscreen: when it shows itself at launch (window manager running or not, shown
// before or not), its re-check, and its closing once a window manager runs or by Ctrl+W.
#include "app/accessibility_guide_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "support/memory_defaults.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

class AccessibilityGuideTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    AccessibilityGuideController guide{defaults, [this] { return trusted; }};
    MemoryDefaults defaults;
    bool trusted = false;
    int granted = 0;

    bool open() const { return guide.window() && guide.window()->isVisible(); }
};

TEST_F(AccessibilityGuideTest, AtLaunch) {
    struct Case {
        const char* name;
        bool trusted;
        bool shownBefore;
        bool opens;
        int granted;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"no window manager, first launch",   false, false, true,  0},
        {"no window manager, shown before",   false, true,  false, 0},
        {"window manager, first launch",      true,  false, false, 1},
        {"window manager, shown before",      true,  true,  false, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults launchDefaults;
        if (c.shownBefore) launchDefaults.setBool(AccessibilityGuide::shownKey, true);
        AccessibilityGuideController launched(launchDefaults, [&] { return c.trusted; });
        int grants = 0;
        launched.start([&] { ++grants; });
        EXPECT_EQ(launched.window() && launched.window()->isVisible(), c.opens);
        EXPECT_EQ(grants, c.granted);
        // Written only by a launch that showed it.
        EXPECT_EQ(launchDefaults.getBool(AccessibilityGuide::shownKey),
                  c.shownBefore || c.opens ? std::optional(true) : std::nullopt);
    }
}

TEST_F(AccessibilityGuideTest, ItClosesByItselfOnceAWindowManagerRuns) {
    guide.start([this] { ++granted; });
    ASSERT_TRUE(open());
    EXPECT_EQ(guide.window()->windowTitle().toStdString(), "オストレルのアクセシビリティ許可");

    guide.window()->findChild<QPushButton*>("accessibilityGuideConfirmButton")->click();
    EXPECT_EQ(guide.window()->findChild<QLabel*>("accessibilityGuideMessage")->text().toStdString(),
              "まだウインドウマネージャーが見つかりません。起動しているか確認してください。");
    EXPECT_TRUE(open());

    trusted = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 3 * AccessibilityGuideController::recheckMs));
    EXPECT_GE(granted, 1);
    // Shown again from the menu while trusted: nothing opens.
    guide.show();
    EXPECT_FALSE(open());
}

TEST_F(AccessibilityGuideTest, CtrlWClosesItAndTheMenuOpensItAgain) {
    guide.start([this] { ++granted; });
    ASSERT_TRUE(open());
    ASSERT_TRUE(typeCtrlW(*guide.window()));
    EXPECT_FALSE(open());
    guide.show();
    EXPECT_TRUE(open());
}

}  // namespace
}  // namespace pivora

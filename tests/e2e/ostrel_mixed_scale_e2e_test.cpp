// The settings window on displays of two scales, as a laptop's panel beside a 4K monitor: a
// 1920 × 1080 display at scale 1 and a 3840 × 2160 one at scale 2. A window dragged onto it
// with the register key held shows the drag's feedback on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "settings_window_e2e_fixture.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;

class OstrelMixedScaleE2ETest : public OstrelSettingsE2ETest {
protected:
    void SetUp() override {
        OstrelSettingsE2ETest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(std::system("xrandr --setmonitor left 1920/508x1080/286+0+0 screen >/dev/null && "
                              "xrandr --setmonitor right 3840/1016x2160/571+1920+0 none >/dev/null"),
                  0);
    }

    void TearDown() override {
        OstrelSettingsE2ETest::TearDown();
        std::system("{ xrandr --delmonitor left; xrandr --delmonitor right; } >/dev/null 2>&1");
    }

    Child launchScaled() {
        EnvironmentChanges scaled = reportingWidgets();
        scaled["QT_SCREEN_SCALE_FACTORS"] = "left=1;right=2";
        return OstrelE2ETest::launch(scaled);
    }
};

// With the variable set a drag with the register key showed nothing: no drop overlay, no
// lowering, no drag mode, and the window dropped blind.
TEST_F(OstrelMixedScaleE2ETest, ADragWithTheRegisterKeyShowsItsFeedback) {
    presetDefaults({{"dragKey", "commandShift"}});
    Child ostrel = launchScaled();
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    bool lowered = false, overlaid = false;
    // The chord joins once the window moves, as openbox moves nothing pressed with it.
    driver.dragBy(scene.flight.dx, scene.flight.dy, {}, [&] {
        driver.pressKey(superKey);
        driver.pressKey(PointerDriver::shiftKey);
        driver.moveBy(2, 0);
        lowered = eventually([&] { return stackedAbove(scene.draft->window, scene.settings->window); });
        overlaid = eventually([&] {
            const std::optional<Rect> now = frameOfSettings(*scene.settings);
            return now && windowOfAt(ostrel.pid, *now);
        });
    });
    driver.releaseKey(PointerDriver::shiftKey);
    driver.releaseKey(superKey);
    EXPECT_TRUE(eventuallyLogged("SETTINGS DRAG MODE: on (settings lowered below CG#" +
                                 std::to_string(scene.draft->window) + ")"));
    EXPECT_TRUE(lowered) << "the settings window stayed above the dragged window";
    EXPECT_TRUE(overlaid) << "no drop overlay over the settings window";
    EXPECT_TRUE(eventuallyLogged("REGISTER left:Right [1] via settings drop area: "));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

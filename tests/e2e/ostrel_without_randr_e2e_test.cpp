// An X server without RandR reports no monitor: the root screen is then the one display, the
// work area its visible frame. Through the worker layer, and with the real program: a
// register shortcut places the window on its slot, and a drag with the register key shows
// the outlines and registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "pointer_driver.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;  // Super_L: Command

// The session's screen, less the tray host's strip of 24 pixels at the top.
const Rect screen{0, 0, 1920, 1080};
const Rect workArea{0, 24, 1920, 1056};
const Rect leftSlot{0, 24, 960, 1056};
const Rect rightSlot{960, 24, 960, 1056};

using WithoutRandrTest = X11DesktopTest;

TEST_F(WithoutRandrTest, TheRootScreenIsTheOneDisplayWithTheWorkAreaAsItsVisibleFrame) {
    const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].frame, screen);
    EXPECT_EQ(displays[0].pixelSize, screen.size());
    EXPECT_EQ(displays[0].workArea, workArea);
    EXPECT_TRUE(displays[0].primary);
    EXPECT_NE(displays[0].number, 0u);
    EXPECT_EQ(displays[0].source, "the root screen with the work area (the X server has no RandR 1.5)");
}

class OstrelWithoutRandrTest : public OstrelE2ETest {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(pointer.connected());
        // The register key the pinned rc.xml binds.
        presetDefaults({{"dragKey", "commandShift"}});
    }

    // Whether a window of the program covers `area` (a display's outlines do).
    bool windowOfCovers(const Child& ostrel, const Rect& area) const {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
        return windows && std::ranges::any_of(*windows, [&](const WindowInfo& window) {
                   return window.ownerPid == ostrel.pid && window.bounds == area;
               });
    }

    PointerDriver pointer;
};

TEST_F(OstrelWithoutRandrTest, ShortcutsAndDragsRegisterOntoTheSlotsOfTheRootScreen) {
    const Child ostrel = launch();
    EXPECT_EQ(std::ranges::count(
                  messages(), "DISPLAYS: source = the root screen with the work area (the X server has no RandR 1.5)"),
              1);

    const Element draft = openActive("draft 300 300 400 300 title Draft");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    EXPECT_TRUE(eventually([&] { return frameOf(draft) == leftSlot; })) << "lies on the left slot";

    // By its title bar onto the right half, with the register key: Super+Shift.
    const Element notes = openActive("notes 600 400 300 200 title Notes");
    const Rect frame = *frameOf(notes);
    bool outlined = false;
    pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + 10));
    pointer.dragBy(700, 100, {superKey, PointerDriver::shiftKey},
                   [&] { outlined = eventually([&] { return windowOfCovers(ostrel, workArea); }); });
    EXPECT_TRUE(outlined) << "no outlines over the work area during the drag";
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via drag+commandShift: "));
    EXPECT_TRUE(eventually([&] { return frameOf(notes) == rightSlot; })) << "lies on the right slot";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

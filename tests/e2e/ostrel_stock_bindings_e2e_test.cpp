// The tray menu with the real program under openbox's stock bindings, which take Alt with
// every button on any window, the tray's too, for moving and resizing it: an Alt+click on
// the icon never reaches the tray there, and Shift held as the menu opens adds the
// diagnostics instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "openbox_process.h"
#include "tray_menu_fixture.h"

namespace pivora {
namespace {

class OstrelStockBindingsE2ETest : public TrayMenuE2ETest {
protected:
    // openbox takes over from the session's own before anything of the test connects.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(stockOpenbox_.start(display, stateFolder_, true, "/etc/xdg/openbox/rc.xml"))
            << "openbox with its stock configuration did not start";
        TrayMenuE2ETest::SetUp();
    }

    OpenboxProcess stockOpenbox_;
};

TEST_F(OstrelStockBindingsE2ETest, ShiftHeldAsTheTrayMenuOpensAddsTheDiagnostics) {
    const Child ostrel = launch();
    const std::string icon = trayIcon(ostrel);
    ASSERT_FALSE(icon.empty());
    ASSERT_NO_FATAL_FAILURE(registerLeftAndRight());

    ASSERT_TRUE(openTrayMenu(ostrel, icon, PointerDriver::shiftKey));
    // The diagnostics sit above quit; their slot list, the left window's row and its
    // commands open one after the other, show first, then unregister.
    ASSERT_TRUE(inMenus(ostrel, "Up Up Right", 2)) << "no diagnostics";
    ASSERT_TRUE(inMenus(ostrel, "Right", 3));
    ASSERT_TRUE(inMenus(ostrel, "Right", 4));
    ASSERT_TRUE(inMenus(ostrel, "Down Return", 0));
    EXPECT_TRUE(eventuallyLogged("UNREGISTER Left: PivoraTestClient"));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

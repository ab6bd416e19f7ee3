// The tray icon as the screen shows it at the program's first start, with the tray host
// started before the program and after it. Under a compositing manager the screen is the
// manager's picture of the tray host's window, which can lag behind what the server holds
// for our icon; the icon's own pixels are compared with the screen's at its place. Each case
// wants a desktop of its own: the first icon a host embeds in a session is the one at risk.
#include <signal.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop/x11/connection/x11_reply.h"
#include "server_pixels.h"
#include "tray_menu_fixture.h"

namespace pivora {
namespace {

class OstrelTrayIconE2ETest : public TrayMenuE2ETest {
protected:
    void SetUp() override {
        TrayMenuE2ETest::SetUp();
        ASSERT_EQ(xcb_connection_has_error(connection_.get()), 0);
    }

    void TearDown() override {
        if (panel_.pid > 0) {
            ::kill(panel_.pid, SIGTERM);
            waitForExit(panel_, effectDeadline);
        }
        TrayMenuE2ETest::TearDown();
    }

    // trayer, once it holds the tray selection and the window manager shows its panel.
    void startTrayHost() {
        ASSERT_EQ(startTrayer(panel_), 0);
        ASSERT_TRUE(eventually([&] { return holdsTraySelection() && panelShown(); })) << "trayer did not come up";
    }

    bool panelShown() {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
        return windows && std::ranges::any_of(*windows, [&](const WindowInfo& window) {
                   return window.ownerPid == panel_.pid && window.bounds && window.bounds->width > 1;
               });
    }

    bool holdsTraySelection() {
        xcb_connection_t* connection = connection_.get();
        const std::string name = "_NET_SYSTEM_TRAY_S0";
        const Reply<xcb_intern_atom_reply_t> selection(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
        if (!selection) return false;
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection->atom), nullptr));
        return owner && owner->owner != XCB_WINDOW_NONE;
    }

    // Whether the screen shows our icon as its window holds it: the glyph drawn there (some
    // pixel darker than the tray's grey) and the same pixels on the screen at its place.
    ::testing::AssertionResult shownOnScreen(xcb_window_t icon) {
        xcb_connection_t* connection = connection_.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, icon), nullptr));
        const Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, icon, root, 0, 0), nullptr));
        if (!geometry || !place) return ::testing::AssertionFailure() << "the icon's window is gone";
        const std::vector<TrayColor> own = serverPixels(connection, icon, 0, 0, geometry->width, geometry->height);
        const std::vector<TrayColor> screen =
            serverPixels(connection, root, place->dst_x, place->dst_y, geometry->width, geometry->height);
        const auto dark = [](const TrayColor& pixel) { return pixel.red + pixel.green + pixel.blue < 3 * 64; };
        const auto darkCount = [&](const std::vector<TrayColor>& pixels) {
            return std::ranges::count_if(pixels, dark);
        };
        if (darkCount(own) > 0 && own == screen) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "dark pixels of the glyph: " << darkCount(own) << " in the icon's window, " << darkCount(screen)
               << " on the screen at (" << place->dst_x << ", " << place->dst_y << ")";
    }

    void expectIconOnScreen(const Child& ostrel) {
        const std::string icon = trayIcon(ostrel);
        ASSERT_FALSE(icon.empty());
        const auto window = xcb_window_t(std::stoul(icon));
        eventually([&] { return bool(shownOnScreen(window)); });
        EXPECT_TRUE(shownOnScreen(window));
        screenshotIfAsked("PIVORA_E2E_TRAY_SHOT");
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_{xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect};
    SpawnedProgram panel_;
};

TEST_F(OstrelTrayIconE2ETest, ShowsOnTheScreenWithTheTrayStartedFirst) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    const Child ostrel = launch();
    expectIconOnScreen(ostrel);
}

TEST_F(OstrelTrayIconE2ETest, ShowsOnTheScreenWithTheTrayStartedLater) {
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("STATUS ITEM: no system tray yet"));
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    expectIconOnScreen(ostrel);
}

}  // namespace
}  // namespace pivora

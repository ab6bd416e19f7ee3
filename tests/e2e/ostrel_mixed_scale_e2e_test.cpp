// The settings window on displays of two scales, as a laptop's panel beside a 4K monitor: a
// 1920 × 1080 display at scale 1 and a 3840 × 2160 one at scale 2. Dragged by its title bar
// from one to the other and back, the window keeps its size in points and stays under the
// pointer, and its frame is saved as it shows; a window dragged onto it with the register key
// held shows the drag's feedback on the way.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "desktop/x11/connection/x11_reply.h"
#include "settings_window_e2e_fixture.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;

// A client's own rectangle in root coordinates, inside the window manager's frame.
std::optional<Rect> clientOf(xcb_window_t window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect);
    xcb_connection_t* c = owned.get();
    if (xcb_connection_has_error(c)) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !position) return std::nullopt;
    return Rect{double(position->dst_x), double(position->dst_y), double(geometry->width), double(geometry->height)};
}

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

// Dragged onto the display of scale 2 it ended 1120 × 1032 pixels (its least width and half its
// height in points), hundreds of pixels right of the release; moved back it kept 1120 pixels,
// which were saved.
TEST_F(OstrelMixedScaleE2ETest, DraggedByItsTitleBarTheWindowKeepsItsPointsUnderThePointer) {
    Child ostrel = launchScaled();
    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;
    const std::optional<Rect> client = clientOf(settings->window);
    ASSERT_TRUE(client);
    // The window manager's border and title bar, as many pixels at either scale.
    const double decorationWidth = frame->width - client->width, decorationHeight = frame->height - client->height;
    const double titleBar = client->y - frame->y;
    ASSERT_GT(titleBar, 4);

    int atX = int(frame->x + frame->width / 2), atY = int(frame->y + titleBar / 2);
    // At the height it opened at, where it fits on either display.
    struct Leg {
        const char* name;
        int toX;  // where the title bar is let go
        double scale;
    };
    const Leg legs[] = {{"onto the display of scale 2", 1920 + 700, 2}, {"back", 500, 1}};
    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        driver.moveTo(atX, atY);
        // In steps of whole pixels, so that the pointer ends where it is let go.
        const int steps = 25;
        const int dx = (leg.toX - atX) / steps * steps;
        driver.dragBy(dx, 0, {});
        atX += dx;
        std::optional<Rect> now, inside;
        ASSERT_TRUE(eventually([&] {
            now = frameOfSettings(*settings);
            inside = clientOf(settings->window);
            return now && inside && std::abs(inside->width - leg.scale * client->width) <= 2 &&
                   std::abs(inside->height - leg.scale * client->height) <= 2 && now->x <= atX && atX < now->maxX() &&
                   now->y <= atY && atY < inside->y && std::abs(now->width - inside->width - decorationWidth) <= 1 &&
                   std::abs(now->height - inside->height - decorationHeight) <= 1;
        })) << "frame "
            << (now ? std::to_string(now->x) + "," + std::to_string(now->y) + " " + std::to_string(now->width) + "x" +
                          std::to_string(now->height)
                    : std::string("none"))
            << " for " << client->width << "x" << client->height << " points, the pointer at " << atX << "," << atY;
    }

    // The frame saved is the one it shows, points and pixels alike at scale 1.
    const std::optional<Rect> shown = clientOf(settings->window);
    ASSERT_TRUE(shown);
    const std::string expected = std::to_string(int(shown->x)) + " " + std::to_string(int(shown->y)) + " " +
                                 std::to_string(int(shown->width)) + " " + std::to_string(int(shown->height));
    std::string saved;
    EXPECT_TRUE(eventually([&] {
        const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        const char* key = "NSWindow Frame PivoraSettingsWindow";
        saved = defaults.is_object() && defaults.contains(key) && defaults[key].is_string() ? defaults[key] : "";
        return saved == expected;
    })) << "saved \""
        << saved << "\" for \"" << expected << "\"";
    EXPECT_TRUE(alive(ostrel));
}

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

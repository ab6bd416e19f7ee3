// The tray menu and the display palette with the real program on the virtual desktop: Alt
// held as the tray menu opens adds the diagnostics, which list every slot's windows with
// their commands; a click on a palette tile picks the keyboard-target display and leaves the
// active window alone; the palette's own menu opens the settings window. Qt draws the menus'
// texts into pixels, so the tests walk the menus with the keyboard and read what a row did
// in the log.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tray_menu_fixture.h"

namespace pivora {
namespace {

class OstrelMenuE2ETest : public TrayMenuE2ETest {
protected:
    void showPaletteAtLaunch() { presetDefaults({{"monitorPaletteMode", "shown"}}); }

    std::optional<std::string> storedDefault(const std::string& key) const {
        const nlohmann::json defaults = nlohmann::json::parse(std::ifstream(defaultsFile()), nullptr, false);
        if (!defaults.is_object() || !defaults.contains(key) || !defaults[key].is_string()) return std::nullopt;
        return defaults[key].get<std::string>();
    }

    // The palette's frame: the program's only managed window until the settings open.
    std::optional<Rect> paletteFrame(const Child& ostrel) const {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
        if (!windows) return std::nullopt;
        for (const WindowInfo& window : *windows) {
            if (window.ownerPid == ostrel.pid) return window.bounds;
        }
        return std::nullopt;
    }
};

TEST_F(OstrelMenuE2ETest, AltHeldAsTheTrayMenuOpensAddsTheDiagnosticsWithEverySlotsWindows) {
    const Child ostrel = launch();
    const std::string icon = trayIcon(ostrel);
    ASSERT_FALSE(icon.empty());
    ASSERT_NO_FATAL_FAILURE(registerLeftAndRight());

    // Without Alt the palette switch is the third row from the bottom: only the realign row
    // lies between it and quit, where the diagnostics would be.
    ASSERT_TRUE(openTrayMenu(ostrel, icon));
    ASSERT_TRUE(inMenus(ostrel, "Up Up Up Return", 0));
    ASSERT_TRUE(eventuallyLogged("MENU: monitor palette → shown"));
    ASSERT_TRUE(eventually([&] { return paletteFrame(ostrel).has_value(); })) << "no palette";

    // With Alt the diagnostics sit above quit. Each Right opens the highlighted row's menu
    // with its first enabled row highlighted: the slot list, where the slots' headers only
    // inform, so the left window's row and below it the right window's.
    ASSERT_TRUE(openTrayMenu(ostrel, icon, PointerDriver::altKey));
    ASSERT_TRUE(inMenus(ostrel, "Up Up Right", 2));
    ASSERT_TRUE(inMenus(ostrel, "Right", 3));
    ASSERT_TRUE(inMenus(ostrel, "Down Right", 4));
    screenshotIfAsked("PIVORA_E2E_DIAGNOSTICS_SHOT");
    // The right window's commands: show, then unregister.
    ASSERT_TRUE(inMenus(ostrel, "Down Return", 0));
    EXPECT_TRUE(eventuallyLogged("UNREGISTER Right: PivoraTestClient"));
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[▶PivoraTestClient] | Right=[]"));
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelMenuE2ETest, APaletteTilePicksTheKeyboardTargetDisplayAndTheActiveWindowStays) {
    splitIntoTwoDisplays();
    showPaletteAtLaunch();
    const Child ostrel = launch();
    const Element work = openActive("work 100 300 400 300 title Work");
    std::optional<Rect> palette;
    ASSERT_TRUE(eventually([&] { return (palette = paletteFrame(ostrel)).has_value(); })) << "no palette";
    ASSERT_EQ(activeWindow(), work);

    // The middle of the right half of two tiles: the right display's tile; the main display
    // is the keyboard target until then.
    driver_.moveTo(int(palette->x + palette->width * 3 / 4), int(palette->y + palette->height / 2));
    driver_.click(1);
    ASSERT_TRUE(eventuallyLogged("KEYBOARD TARGET: PALETTE → right"));
    EXPECT_TRUE(eventuallyLogged("SETTINGS: keyboard target = display-right"));
    EXPECT_TRUE(eventually([&] { return storedDefault("keyboardTargetDisplay") == "display-right"; }))
        << readFile(defaultsFile());
    EXPECT_EQ(activeWindow(), work) << "the palette took the focus";
    screenshotIfAsked("PIVORA_E2E_PALETTE_SHOT");
    EXPECT_TRUE(alive(ostrel));
}

// With two screens Qt's available geometry reaches over the tray host's strip at the top.
TEST_F(OstrelMenuE2ETest, WithTwoDisplaysThePalettesFirstPlaceIsUnderThePanel) {
    splitIntoTwoDisplays();
    showPaletteAtLaunch();
    const Child ostrel = launch();
    std::optional<Rect> palette;
    ASSERT_TRUE(eventually([&] { return (palette = paletteFrame(ostrel)).has_value(); })) << "no palette";
    // 16 points inside the top-right corner of the left display's work area (0, 24, 960, 1056).
    EXPECT_EQ(palette->origin(), (Point{960 - palette->width - 16, 24 + 16}));
}

// A panel that comes and goes on two displays changes only the work area: the palette's first
// place and the logged geometry follow it.
TEST_F(OstrelMenuE2ETest, WithTwoDisplaysAPanelThatComesLaterMovesThePalettesFirstPlaceBelowIt) {
    splitIntoTwoDisplays();
    showPaletteAtLaunch();
    const Child ostrel = launch();
    const auto placedBelow = [&](double top) {
        return eventually([&] {
            const std::optional<Rect> palette = paletteFrame(ostrel);
            return palette && palette->origin() == Point{960 - palette->width - 16, top + 16};
        });
    };
    ASSERT_TRUE(placedBelow(24));

    command("open Panel 0 0 960 50 dock");
    EXPECT_TRUE(placedBelow(50)) << "the palette stayed over the panel";
    EXPECT_TRUE(eventually([&] {
        return std::ranges::any_of(startingWith(messages(), "DISPLAY GEOMETRY: changed"), [](const std::string& m) {
            return m.find("(0,0 960x1080)/(0,50 960x1030)") != std::string::npos;
        });
    })) << readFile(logFile());
    command("close Panel");
    EXPECT_TRUE(placedBelow(24)) << "the palette kept the place under the panel gone";
    EXPECT_TRUE(alive(ostrel));
}

// Qt scaled by two, as Xft.dpi 192 makes it: the strip's size in points was taken from a work
// area in pixels, so its first place ran off the screen, or onto the next display.
TEST_F(OstrelMenuE2ETest, ScaledByTwoThePalettesFirstPlaceIsInsideTheMainDisplaysVisibleFrame) {
    struct Case {
        const char* name;
        bool split;
        double right;  // the main display's right edge
    };
    for (const Case c : {Case{"one display", false, 1920}, Case{"two displays", true, 960}}) {
        SCOPED_TRACE(c.name);
        if (c.split) {
            ASSERT_NO_FATAL_FAILURE(splitIntoTwoDisplays());
        }
        showPaletteAtLaunch();
        Child ostrel = launch({{"QT_SCALE_FACTOR", "2"}});
        std::optional<Rect> palette;
        ASSERT_TRUE(eventually([&] { return (palette = paletteFrame(ostrel)).has_value(); })) << "no palette";
        // 16 points, 32 pixels, inside the top-right corner of the work area under the panel.
        EXPECT_EQ(palette->origin(), (Point{c.right - palette->width - 32, 24 + 32}));
        screenshotIfAsked(c.split ? "PIVORA_E2E_SCALED_SPLIT_SHOT" : "PIVORA_E2E_SCALED_SHOT");
        stop(ostrel);
    }
}

// Placed for two displays, the strip kept that place in the middle of the screen once they
// were one again.
TEST_F(OstrelMenuE2ETest, ThePalettesDefaultPlaceFollowsTheDisplaysAndAMovedPaletteStays) {
    showPaletteAtLaunch();
    const Child ostrel = launch();
    // Its top-right corner, whatever its tiles; or its top-left one.
    const auto placedAt = [&](std::optional<double> right, Point origin = {}) {
        return eventually([&] {
            const std::optional<Rect> palette = paletteFrame(ostrel);
            return palette && palette->origin() == (right ? Point{*right - palette->width, origin.y} : origin);
        });
    };
    // 16 points inside the top-right corner of the main display under the panel.
    ASSERT_TRUE(placedAt(1920 - 16, {0, 40}));
    const Point first = paletteFrame(ostrel)->origin();

    ASSERT_NO_FATAL_FAILURE(splitScreen());
    EXPECT_TRUE(placedAt(960 - 16, {0, 40})) << "not on the main display";
    ASSERT_EQ(std::system("{ xrandr --delmonitor left; xrandr --delmonitor right; } >/dev/null 2>&1"), 0);
    // The right monitor alone, between the two, has the same top-right corner: wait for the
    // whole screen.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> monitors = startingWith(messages(), "MONITORS: [1] ");
        return !monitors.empty() && monitors.back().find("uuid=display-screen") != std::string::npos &&
               monitors.back().find("[2]") == std::string::npos;
    }));
    EXPECT_TRUE(placedAt(1920 - 16, {0, 40})) << "kept the place it had for two displays";

    // Dragged by the user (pressed well inside its rounded shape), it stays where it was left.
    const auto drag = [&] {
        const Rect strip = *paletteFrame(ostrel);
        driver_.moveTo(int(strip.x + strip.width / 2), int(strip.y + strip.height / 2));
        driver_.press(1);
        for (int step = 1; step <= 10; ++step) driver_.moveBy(-30, 20);
        driver_.release(1);
        return pivora::eventually([&] { return !startingWith(messages(), "MONITOR PALETTE: moved to (").empty(); },
                                  std::chrono::seconds(3));
    };
    // Right after the displays change, a press now and then never reaches the strip (about one
    // run in ten on a loaded machine, cause not found yet): a user presses again.
    if (!drag()) {
        ASSERT_TRUE(placedAt(1920 - 16, {0, 40}));
        ASSERT_TRUE(drag());
    }
    const std::size_t before = messages().size();
    ASSERT_NO_FATAL_FAILURE(splitScreen());
    EXPECT_TRUE(eventually([&] { return !startingWith(withoutFirst(messages(), before), "MONITORS: ").empty(); }));
    EXPECT_TRUE(placedAt(std::nullopt, {first.x - 300, first.y + 200})) << "the moved palette did not stay";
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelMenuE2ETest, ThePalettesMenuOpensTheSettingsWindow) {
    showPaletteAtLaunch();
    const Child ostrel = launch();
    std::optional<Rect> palette;
    ASSERT_TRUE(eventually([&] { return (palette = paletteFrame(ostrel)).has_value(); })) << "no palette";

    driver_.moveTo(int(palette->center().x), int(palette->center().y));
    driver_.click(3);
    ASSERT_TRUE(eventually([&] { return openMenus(ostrel) == 1; })) << "the palette's menu did not open";
    // Its first row opens the settings.
    ASSERT_TRUE(inMenus(ostrel, "Down Return", 0));
    EXPECT_TRUE(eventuallyLogged("MONITOR PALETTE: menu → Settings"));
    EXPECT_TRUE(eventually([&] { return activeSettingsWindow(ostrel).has_value(); }))
        << "the settings window is not the active window";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

// The settings window with the real program on the virtual desktop, for its end-to-end tests:
// opened from the tray menu, where its widgets show, its frame and stacking, and windows
// dragged over it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "pointer_driver.h"
#include "support/eventually.h"
#include "support/log_lines.h"

namespace pivora {

// The record buttons of the edited layout's shortcut rows, 左右's: 左枠：前, 左枠：次, 右枠：前,
// 右枠：次 and the two display steps.
inline constexpr std::size_t leftPrevButton = 0;
inline constexpr std::size_t leftNextButton = 1;
inline constexpr std::size_t shortcutRowCount = 6;

class OstrelSettingsE2ETest : public OstrelE2ETest {
protected:
    static void pointer(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The program, reporting where its widgets show: the tests click what the window shows,
    // whatever the fonts make of its layout.
    Child launch() { return OstrelE2ETest::launch(reportingWidgets()); }

    static std::string at(Point point) {
        return std::to_string(static_cast<int>(point.x)) + " " + std::to_string(static_cast<int>(point.y));
    }

    // Opens the settings window from the tray menu: its window and frame once it is active.
    void openSettings(const Child& ostrel, std::optional<Element>& settings, std::optional<Rect>& frame) {
        ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
        // Our icon, the smallest of our windows: the palette may show as well.
        std::string icon;
        ASSERT_TRUE(eventually([&] {
            for (const std::string& window : visibleWindowsOf(ostrel.pid)) {
                const std::optional<Rect> shown = geometryOf(window);
                if (shown && shown->width <= 48 && shown->height <= 48) icon = window;
            }
            return !icon.empty();
        })) << "no tray icon of ours";
        const std::size_t shown = visibleWindowsOf(ostrel.pid).size();
        pointer("mousemove --window " + icon + " 4 4 click 1");
        ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == shown + 1; }))
            << "the menu did not open";
        // 設定… is the menu's first item.
        press("Down Return");
        ASSERT_TRUE(eventually([&] { return (settings = activeSettingsWindow(ostrel)).has_value(); }))
            << "the settings window is not the active window";
        // Once it has settled inside the work area, under the tray host's strip and above the
        // screen's bottom (it is fitted there once shown), and the program's report has
        // caught up with it.
        ASSERT_TRUE(eventually([&] {
            frame = frameOfSettings(*settings);
            const std::vector<Rect> area = widgetsShown("settingsScrollArea");
            return frame && frame->y >= 24 && frame->maxY() <= 1080 && area.size() == 1 && area[0].x > frame->x &&
                   area[0].y > frame->y && area[0].maxX() < frame->maxX() && area[0].maxY() <= frame->maxY();
        })) << "the settings window did not settle: frame "
            << (frame ? std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) +
                            "x" + std::to_string(frame->height)
                      : std::string("none"))
            << "\n"
            << readFile(widgetsFile());
    }

    // Its outer frame. Kept above the normal windows while open, so the list of normal
    // windows lacks it.
    std::optional<Rect> frameOfSettings(const Element& settings) const {
        const auto listed = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
        if (!listed) return std::nullopt;
        for (const WindowInfo& window : *listed) {
            if (window.number == std::int64_t(settings.window)) return window.bounds;
        }
        return std::nullopt;
    }

    // Opens the settings window with the wheel turned over its layout picker until every
    // shortcut row's record button is in view: where each of them shows.
    void openAtItsEnd(const Child& ostrel, std::optional<Element>& settings, std::vector<Rect>& recordButtons) {
        std::optional<Rect> frame;
        openSettings(ostrel, settings, frame);
        if (HasFatalFailure()) return;
        const std::optional<Rect> picker = eventuallyShown("layoutPicker", 0);
        ASSERT_TRUE(picker);
        pointer("mousemove " + at(picker->center()) + " click --repeat 30 --delay 10 5");
        ASSERT_TRUE(eventually([&] {
            recordButtons = widgetsShown("recordButton");
            return recordButtons.size() == shortcutRowCount &&
                   std::ranges::all_of(recordButtons, [](const Rect& button) { return button.height >= 20; });
        })) << "the shortcut rows are not in view:\n"
            << readFile(widgetsFile());
    }

    // Clicks a record button and waits until the recording has the keyboard, as a user waits
    // to see the row recording before typing: keys typed before are not for it.
    void startRecording(const Rect& button) {
        pointer("mousemove " + at(button.center()) + " click 1");
        ASSERT_TRUE(eventuallyLogged("HOTKEY: suspended while recording a shortcut")) << "no recording";
    }

    // Another client holding a shortcut, as a program the user runs would; null after a
    // fatal failure.
    std::unique_ptr<X11Desktop> holdElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
        std::string error;
        std::unique_ptr<X11Desktop> other = connectX11Desktop({"", stateFolder_}, error);
        EXPECT_NE(other, nullptr) << error;
        if (!other) return nullptr;
        EXPECT_EQ(other->hotKeys().registerHotKey(keyCode, modifiers, 1), HotKeyResult::registered);
        return other;
    }

    // The root's _NET_CLIENT_LIST_STACKING, bottom to top.
    static std::vector<std::uint32_t> stacking() {
        const std::unique_ptr<FILE, decltype(&pclose)> output(
            popen("xprop -root -notype _NET_CLIENT_LIST_STACKING 2>/dev/null", "r"), &pclose);
        std::vector<std::uint32_t> windows;
        if (!output) return windows;
        char text[4096] = {};
        const std::size_t read = std::fread(text, 1, sizeof text - 1, output.get());
        std::string line(text, read);
        for (std::size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2)) {
            windows.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(at), nullptr, 16)));
        }
        return windows;
    }

    static bool stackedAbove(std::uint32_t upper, std::uint32_t lower) {
        const std::vector<std::uint32_t> order = stacking();
        const auto a = std::ranges::find(order, upper);
        const auto b = std::ranges::find(order, lower);
        return a != order.end() && b != order.end() && a > b;
    }

    // Where an X window shows, as xdotool tells it.
    static std::optional<Rect> geometryOf(const std::string& window) {
        const std::unique_ptr<FILE, decltype(&pclose)> output(
            popen(("xdotool getwindowgeometry --shell " + window + " 2>/dev/null").c_str(), "r"), &pclose);
        if (!output) return std::nullopt;
        int x = 0, y = 0, width = 0, height = 0;
        char line[64];
        while (std::fgets(line, sizeof line, output.get())) {
            std::sscanf(line, "X=%d", &x);
            std::sscanf(line, "Y=%d", &y);
            std::sscanf(line, "WIDTH=%d", &width);
            std::sscanf(line, "HEIGHT=%d", &height);
        }
        return Rect{double(x), double(y), double(width), double(height)};
    }

    // The least width a window asks of the window manager (WM_NORMAL_HINTS), 0 when unknown.
    static int leastWidthOf(const std::string& window) {
        const std::unique_ptr<FILE, decltype(&pclose)> output(
            popen(("xprop -id " + window + " WM_NORMAL_HINTS 2>/dev/null").c_str(), "r"), &pclose);
        if (!output) return 0;
        int width = 0, height = 0;
        char line[128];
        while (std::fgets(line, sizeof line, output.get())) {
            std::sscanf(line, " program specified minimum size: %d by %d", &width, &height);
        }
        return width;
    }

    // Whether one of the process's mapped windows covers `frame`, to `slack` pixels.
    static bool windowOfAt(std::int32_t pid, const Rect& frame, double slack = 0) {
        return std::ranges::any_of(visibleWindowsOf(pid), [&](const std::string& window) {
            const std::optional<Rect> shown = geometryOf(window);
            return shown && std::abs(shown->x - frame.x) <= slack && std::abs(shown->y - frame.y) <= slack &&
                   std::abs(shown->width - frame.width) <= slack && std::abs(shown->height - frame.height) <= slack;
        });
    }

    // A window dragged by its title bar onto the settings window: from the title bar's
    // middle into the middle of the settings window's right half, the default layout's right
    // slot.
    struct Flight {
        int fromX = 0, fromY = 0;
        int dx = 0, dy = 0;
    };
    // The settings window open, and a window to drag onto it.
    struct DropScene {
        std::optional<Element> settings;
        std::optional<Rect> frame;  // the settings window's
        std::optional<Element> draft;
        Flight flight;
    };
    // The draft is small and in the corner, clear of the settings window. On screen is
    // enough: a busy machine may leave the focus with the settings window, and the drag
    // needs none.
    void openDropScene(const Child& ostrel, DropScene& scene) {
        openSettings(ostrel, scene.settings, scene.frame);
        if (HasFatalFailure()) return;
        scene.draft = open(client_, "draft 10 10 200 100 title Draft");
        ASSERT_TRUE(eventually([&] { return frameOf(*scene.draft).has_value(); })) << "the window did not show";
        const Rect start = *frameOf(*scene.draft);
        const Rect& frame = *scene.frame;
        const int fromX = int(start.x + start.width / 2);
        const int fromY = int(start.y + 10);
        scene.flight = {fromX, fromY, int(frame.x + frame.width * 3 / 4) - fromX,
                        int(frame.y + frame.height / 2) - fromY};
    }

    // From one point to another in small steps, as a hand moves.
    static void glide(int fromX, int fromY, int toX, int toY) {
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            pointer("mousemove " + std::to_string(fromX + (toX - fromX) * i / steps) + " " +
                    std::to_string(fromY + (toY - fromY) * i / steps) + " sleep 0.03");
        }
    }

    // A press, a drag in small steps and a release, as a hand would make it.
    static void drag(int x, int fromY, int toY) {
        pointer("mousemove " + std::to_string(x) + " " + std::to_string(fromY) + " mousedown 1");
        glide(x, fromY, x, toY);
        pointer("sleep 0.2 mouseup 1");
    }
};

}  // namespace pivora

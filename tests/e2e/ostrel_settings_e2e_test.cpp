// The settings window with the real program on the virtual desktop: opened from the tray
// menu, it shows the registered windows as rows of the left card, and a row dragged by XTEST
// to the top of its card changes the slot's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "support/eventually.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

// Where the left card's rows sit in the settings window's client area with the pinned
// openbox, the virtual desktop's fonts and the window's default width: the first row's
// middle, and the step from row to row.
constexpr int rowX = 130;
constexpr int firstRowY = 248;
constexpr int rowStep = 36;
// openbox's frame around a client: 1 at the sides, 20 above.
constexpr int frameLeft = 1;
constexpr int frameTop = 20;

class OstrelSettingsE2ETest : public OstrelE2ETest {
protected:
    // The X windows of the process that are mapped: its tray icon, menus and windows.
    static std::vector<std::string> visibleWindowsOf(std::int32_t pid) {
        const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
        const std::unique_ptr<FILE, decltype(&pclose)> output(popen(command.c_str(), "r"), &pclose);
        std::vector<std::string> windows;
        if (!output) return windows;
        char line[64];
        while (std::fgets(line, sizeof line, output.get())) {
            std::istringstream words(line);
            std::string window;
            if (words >> window) windows.push_back(window);
        }
        return windows;
    }

    static void pointer(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // A press, a drag in small steps and a release, as a hand would make it.
    static void drag(int x, int fromY, int toY) {
        pointer("mousemove " + std::to_string(x) + " " + std::to_string(fromY) + " mousedown 1");
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            pointer("mousemove " + std::to_string(x) + " " + std::to_string(fromY + (toY - fromY) * i / steps) +
                    " sleep 0.03");
        }
        pointer("sleep 0.2 mouseup 1");
    }
};

TEST_F(OstrelSettingsE2ETest, TheLastRowDraggedToTheTopLeadsItsSlot) {
    Child ostrel = launch();
    for (int n = 1; n <= 3; ++n) {
        openActive("W" + std::to_string(n) + " " + std::to_string(100 + 40 * n) + " 100 500 400 title Draft " +
                   std::to_string(n));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(n) + "] via hotkey: "));
    }
    ASSERT_TRUE(eventuallyLogged("MODEL Left=[PivoraTestClient, PivoraTestClient, ▶PivoraTestClient]"));

    ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
    const std::string icon = visibleWindowsOf(ostrel.pid).front();
    pointer("mousemove --window " + icon + " 4 4 click 1");
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 2; })) << "the menu did not open";
    // 設定… is the menu's first item.
    press("Down Return");
    std::optional<Element> settings;
    ASSERT_TRUE(eventually([&] {
        settings = activeWindow();
        return settings && settings->pid == ostrel.pid &&
               ax_->string(*settings, "AXTitle") == std::optional<std::string>("オストレル 設定");
    })) << "the settings window is not the active window";
    // Kept above the normal windows while open, so the list of normal windows lacks it.
    const auto listed = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
    ASSERT_TRUE(listed);
    std::optional<Rect> frame;
    for (const WindowInfo& window : *listed) {
        if (window.number == std::int64_t(settings->window)) frame = window.bounds;
    }
    ASSERT_TRUE(frame);

    const int x = static_cast<int>(frame->x) + frameLeft + rowX;
    const int top = static_cast<int>(frame->y) + frameTop;
    const std::size_t before = messages().size();
    // From the middle of the third row into the upper half of the first.
    drag(x, top + firstRowY + 2 * rowStep, top + firstRowY - 8);
    ASSERT_TRUE(eventually([&] { return !startingWith(withoutFirst(messages(), before), "REORDER Left: ").empty(); }))
        << readFile(logFile());
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[▶PivoraTestClient, PivoraTestClient, PivoraTestClient]"));
    EXPECT_TRUE(startingWith(messages(), "SETTINGS ROW DRAG").empty()) << "a reorder writes no row-drag line";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

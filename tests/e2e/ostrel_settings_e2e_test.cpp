// The settings window with the real program on the virtual desktop: opened from the tray
// menu, it shows the registered windows as rows of the left card, and a row dragged by XTEST
// to the top of its card changes the slot's order; a row rested on another display's chip
// lands on that display's card; a window dragged over it by its title bar lowers it, shows
// its slots as drop areas, and registers where it is dropped; a shortcut recorded in it
// switches its slot once the window is closed, and a recording ends when the window is left
// behind for another one or minimised.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bell_counter.h"
#include "ostrel_fixture.h"
#include "pointer_driver.h"
#include "support/eventually.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

// Where the left card's rows sit in the settings window's client area with the pinned
// openbox, the virtual desktop's fonts and the window's default width: the first row's
// middle, and the step from row to row.
constexpr int rowX = 130;
constexpr int firstRowY = 421;
constexpr int rowStep = 36;
// The middle of the list of unregistered windows below the cards.
constexpr int openListX = 330;
constexpr int openListY = 821;
// With two displays the picker has no status line, which lifts what lies below it: the
// first row's middle, the second display's chip, and a point in the left card's empty list.
constexpr int twoDisplaysFirstRowY = 399;
constexpr int secondChipX = 246;
constexpr int chipY = 89;
constexpr int twoDisplaysCardListY = 460;
// With the shortcut section open and the view scrolled to its end: the record buttons of
// 左枠：次 and, a row above, 左枠：前, from the client's left and bottom edges; and a point
// over the layout picker before scrolling, where the wheel scrolls the view.
constexpr int leftNextButtonX = 295;
constexpr int leftNextButtonAboveBottom = 330;
constexpr int leftPrevButtonAboveBottom = 366;
constexpr int layoutPickerX = 330;
constexpr int layoutPickerY = 320;
// openbox's frame around a client: 1 at the sides, 20 above, 5 below.
constexpr int frameLeft = 1;
constexpr int frameTop = 20;
constexpr int frameBottom = 5;

class OstrelSettingsE2ETest : public OstrelE2ETest {
protected:
    static void pointer(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // Opens the settings window from the tray menu: its window and frame once it is active.
    void openSettings(const Child& ostrel, std::optional<Element>& settings, std::optional<Rect>& frame) {
        ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
        ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
        const std::string icon = visibleWindowsOf(ostrel.pid).front();
        pointer("mousemove --window " + icon + " 4 4 click 1");
        ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 2; })) << "the menu did not open";
        // 設定… is the menu's first item.
        press("Down Return");
        ASSERT_TRUE(eventually([&] { return (settings = activeSettingsWindow(ostrel)).has_value(); }))
            << "the settings window is not the active window";
        // Kept above the normal windows while open, so the list of normal windows lacks it.
        const auto listed = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
        ASSERT_TRUE(listed);
        for (const WindowInfo& window : *listed) {
            if (window.number == std::int64_t(settings->window)) frame = window.bounds;
        }
        ASSERT_TRUE(frame);
    }

    // Opens the settings window and scrolls it to its end: the client's left and bottom edges.
    void openAtItsEnd(const Child& ostrel, std::optional<Element>& settings, int& left, int& bottom) {
        std::optional<Rect> frame;
        openSettings(ostrel, settings, frame);
        if (HasFatalFailure()) return;
        left = static_cast<int>(frame->x) + frameLeft;
        bottom = static_cast<int>(frame->y + frame->height) - frameBottom;
        pointer("mousemove " + std::to_string(left + layoutPickerX) + " " +
                std::to_string(static_cast<int>(frame->y) + frameTop + layoutPickerY) +
                " click --repeat 30 --delay 10 5");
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

    // Whether one of the process's mapped windows covers exactly `frame`.
    static bool windowOfAt(std::int32_t pid, const Rect& frame) {
        return std::ranges::any_of(visibleWindowsOf(pid), [&](const std::string& window) {
            const std::unique_ptr<FILE, decltype(&pclose)> output(
                popen(("xdotool getwindowgeometry --shell " + window + " 2>/dev/null").c_str(), "r"), &pclose);
            if (!output) return false;
            int x = 0, y = 0, width = 0, height = 0;
            char line[64];
            while (std::fgets(line, sizeof line, output.get())) {
                std::sscanf(line, "X=%d", &x);
                std::sscanf(line, "Y=%d", &y);
                std::sscanf(line, "WIDTH=%d", &width);
                std::sscanf(line, "HEIGHT=%d", &height);
            }
            return Rect{double(x), double(y), double(width), double(height)} == frame;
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

TEST_F(OstrelSettingsE2ETest, TheLastRowDraggedToTheTopLeadsItsSlot) {
    Child ostrel = launch();
    for (int n = 1; n <= 3; ++n) {
        openActive("W" + std::to_string(n) + " " + std::to_string(100 + 40 * n) + " 100 500 400 title Draft " +
                   std::to_string(n));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(n) + "] via hotkey: "));
    }
    ASSERT_TRUE(eventuallyLogged("MODEL Left=[PivoraTestClient, PivoraTestClient, ▶PivoraTestClient]"));

    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;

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

TEST_F(OstrelSettingsE2ETest, AWindowDraggedOverItIsDroppedIntoTheSlotUnderThePointer) {
    Child ostrel = launch();
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return stackedAbove(scene.settings->window, scene.draft->window); })) << "kept above";

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    bool lowered = false;
    bool overlaid = false;
    driver.dragBy(scene.flight.dx, scene.flight.dy, {}, [&] {
        lowered = eventually([&] { return stackedAbove(scene.draft->window, scene.settings->window); });
        overlaid = eventually([&] { return windowOfAt(ostrel.pid, *scene.frame); });
        screenshotIfAsked("PIVORA_E2E_OVERLAY_SHOT");
    });
    EXPECT_TRUE(lowered) << "the settings window stayed above the dragged window";
    EXPECT_TRUE(overlaid) << "no drop overlay over the settings window";
    EXPECT_TRUE(eventuallyLogged("SETTINGS DRAG MODE: on (settings lowered below CG#" +
                                 std::to_string(scene.draft->window) + ")"));
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via settings drop area: "));
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[] | Right=[▶PivoraTestClient]"));
    EXPECT_TRUE(eventuallyLogged("SETTINGS DRAG MODE: off (settings back to floating)"));
    EXPECT_TRUE(eventually([&] { return stackedAbove(scene.settings->window, scene.draft->window); }))
        << "not kept above again";
    EXPECT_TRUE(alive(ostrel));
}

// A flick onto the window: the first step reaches the server with the press, the release
// right behind the last step. The window pressed on is registered into the card under the
// release, though the pointer was over the settings window before the program could ask.
TEST_F(OstrelSettingsE2ETest, AWindowFlickedOntoItIsDroppedIntoTheSlotUnderThePointer) {
    Child ostrel = launch();
    DropScene scene;
    openDropScene(ostrel, scene);
    if (HasFatalFailure()) return;

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(scene.flight.fromX, scene.flight.fromY);
    const int dx = scene.flight.dx;
    const int dy = scene.flight.dy;
    driver.flick({{dx / 2, dy / 2},
                  {dx / 6, dy / 6},
                  {dx / 6, dy / 6},
                  {dx - dx / 2 - 2 * (dx / 6), dy - dy / 2 - 2 * (dy / 6)}},
                 {}, true);
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via settings drop area: "));
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[] | Right=[▶PivoraTestClient]"));
    EXPECT_EQ(startingWith(messages(), "DRAG REGISTER: not started").size(), 0u);
    EXPECT_TRUE(alive(ostrel));
}

// A row flicked from its card onto the list of unregistered windows and released at once:
// the release may reach the program before the list sees the drag come in. The row is
// unregistered all the same.
TEST_F(OstrelSettingsE2ETest, ARowFlickedOntoTheListOfUnregisteredWindowsIsUnregistered) {
    Child ostrel = launch();
    openActive("W1 140 100 500 400 title Draft 1");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;

    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    driver.moveTo(static_cast<int>(frame->x) + frameLeft + rowX, static_cast<int>(frame->y) + frameTop + firstRowY);
    const int dx = openListX - rowX;
    const int dy = openListY - firstRowY;
    // The first step starts the drag; the release follows the last one at once, while the
    // program is busy: it comes to everything at once.
    ASSERT_EQ(::kill(ostrel.pid, SIGSTOP), 0);
    driver.flick({{0, 12}, {dx / 2, dy / 2}, {dx - dx / 2, dy - dy / 2 - 12}}, {}, false);
    ASSERT_EQ(::kill(ostrel.pid, SIGCONT), 0);
    EXPECT_TRUE(eventuallyLogged("SETTINGS ROW DRAG: Left → open window list (unregister only)"))
        << readFile(logFile());
    EXPECT_TRUE(eventuallyLogged("UNREGISTER Left: "));
    EXPECT_TRUE(alive(ostrel));
}

// X delivers a press for each modifier key on the way to ⌃⌥K; recording took them for keys
// and beeped at each.
TEST_F(OstrelSettingsE2ETest, AShortcutRecordedInTheWindowSwitchesItsSlotOnceItIsClosed) {
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    std::vector<Element> drafts;
    for (int n = 1; n <= 2; ++n) {
        drafts.push_back(openActive("W" + std::to_string(n) + " 100 100 500 400 title Draft " + std::to_string(n)));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(n) + "] via hotkey: "));
    }
    ASSERT_TRUE(eventually([&] { return inFront(drafts[1], drafts[0]); }));

    std::optional<Element> settings;
    int left = 0, bottom = 0;
    openAtItsEnd(ostrel, settings, left, bottom);
    if (HasFatalFailure()) return;

    BellCounter bells;
    ASSERT_TRUE(bells.listening());
    const int rungBefore = bells.rung();
    pointer("mousemove " + std::to_string(left + leftNextButtonX) + " " +
            std::to_string(bottom - leftNextButtonAboveBottom) + " click 1");
    press("ctrl+alt+k");
    ASSERT_TRUE(eventuallyLogged("SETTINGS: hotkey SWITCH_LEFT = ⌃⌥K"));
    EXPECT_EQ(bells.rung(), rungBefore) << "recording beeped";

    press("ctrl+w");
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "the window stayed open";
    press("ctrl+alt+k");
    EXPECT_TRUE(eventuallyLogged("HOTKEY RECEIVED: SWITCH_LEFT"));
    EXPECT_TRUE(eventually([&] { return inFront(drafts[0], drafts[1]); })) << "the left slot did not switch";
    EXPECT_TRUE(alive(ostrel));
}

// The recording grabs the keyboard: another window became active, but its keys went to the
// recording, which stored them and held them from every program.
TEST_F(OstrelSettingsE2ETest, ARecordingEndsWhenTheWindowIsLeftBehind) {
    presetDefaults({{"settingsHotkeysExpanded", true}});
    Child ostrel = launch();
    const Element draft = openActive("W1 20 600 400 300 title Draft");

    std::optional<Element> settings;
    int left = 0, bottom = 0;
    openAtItsEnd(ostrel, settings, left, bottom);
    if (HasFatalFailure()) return;

    struct Case {
        const char* name;
        std::string leave;  // xdotool's command
    };
    const std::vector<Case> cases{
        {"another window activated", "windowactivate --sync " + std::to_string(draft.window)},
        {"the window minimised", "windowminimize --sync " + std::to_string(settings->window)},
    };
    int typed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointer("windowactivate --sync " + std::to_string(settings->window));
        ASSERT_TRUE(eventually([&] { return activeSettingsWindow(ostrel).has_value(); }));
        const std::size_t before = messages().size();
        const auto since = [&](const std::string& prefix) {
            return std::ranges::count_if(withoutFirst(messages(), before),
                                         [&](const std::string& m) { return m.starts_with(prefix); });
        };
        pointer("mousemove " + std::to_string(left + leftNextButtonX) + " " +
                std::to_string(bottom - leftPrevButtonAboveBottom) + " click 1");
        ASSERT_TRUE(eventually([&] { return since("HOTKEY: suspended while recording a shortcut") == 1; }))
            << "no recording";

        pointer(c.leave);
        ASSERT_TRUE(eventually([&] { return activeWindow() == draft; })) << "the other window is not active";
        // The shortcuts come back once the recording has ended and let the keyboard go.
        ASSERT_TRUE(eventually([&] { return since("HOTKEY REGISTRATION: MONITOR_PREV ") == 1; }))
            << "the recording goes on";
        // X keycode 39 is S.
        press("ctrl+s");
        ++typed;
        EXPECT_TRUE(eventually([&] { return client_.send("keys W1 39") == "ok " + std::to_string(typed); }))
            << "the active window lacks S";
        EXPECT_EQ(since("SETTINGS: hotkey "), 0) << "a shortcut was stored";
        EXPECT_EQ(since("HOTKEY REGISTRATION: REGISTER_LEFT "), 1) << "the shortcuts were not registered once";
    }
    EXPECT_TRUE(alive(ostrel));
}

// Resting on the chip re-renders the window inside the drag's own event loop, where Qt
// deletes widgets at once: the card that owned the drag took it along, and the drop did
// nothing.
TEST_F(OstrelSettingsE2ETest, ARowRestedOnAnotherDisplaysChipLandsOnThatDisplaysCard) {
    splitIntoTwoDisplays();
    Child ostrel = launch();
    const Element editor = openActive("Editor 100 100 400 300 title Editor");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER screen:Left [1] via hotkey: "));

    std::optional<Element> settings;
    std::optional<Rect> frame;
    openSettings(ostrel, settings, frame);
    if (HasFatalFailure()) return;

    const int left = static_cast<int>(frame->x) + frameLeft;
    const int top = static_cast<int>(frame->y) + frameTop;
    pointer("mousemove " + std::to_string(left + rowX) + " " + std::to_string(top + twoDisplaysFirstRowY) +
            " mousedown 1");
    glide(left + rowX, top + twoDisplaysFirstRowY, left + secondChipX, top + chipY);
    const bool switched = eventuallyLogged("SETTINGS: monitor = display-right");
    glide(left + secondChipX, top + chipY, left + rowX, top + twoDisplaysCardListY);
    pointer("sleep 0.2 mouseup 1");
    ASSERT_TRUE(switched) << "resting on the chip did not show the second display";
    EXPECT_TRUE(eventuallyLogged("SETTINGS ROW DRAG: screen:Left → right:Left (append)"));
    EXPECT_TRUE(eventually([&] { return frameOf(editor) && frameOf(editor)->x >= 960; }))
        << "the window did not move to the second display";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

// Drag to register with the real program on the virtual desktop: XTEST holds the register
// key and drags a test-client window by its title bar (relative motion in small steps, as a
// hand does) onto a slot; a plain drag registers nothing; a drag with the unregister key
// unregisters; the outlines let clicks through; quick drags, drags to positions and to the
// screen's edges, and drops the window manager applies late count as slow ones; a click on
// our own menu drags nothing. Openbox moves a window dragged by its title bar with and
// without these modifiers (the pinned rc.xml binds each combination).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "ostrel_fixture.h"
#include "paused_process.h"
#include "pointer_driver.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;  // Super_L: Command

class OstrelDragE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        // The keys the pinned rc.xml binds: Command+Shift (Super+Shift) registers,
        // Command+Shift+Option (Super+Shift+Alt) unregisters.
        presetDefaults({{"dragKey", "commandShift"}, {"dragUnregisterKey", "option+shift+command"}});
        ASSERT_TRUE(pointer.connected());
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        ASSERT_FALSE(displays.empty());
        workArea = displays.front().workArea;
    }

    // The left and right halves of the work area: the slots of the default layout.
    Rect slot(int index) const {
        const double half = std::floor(workArea.width / 2);
        return index == 0 ? Rect{workArea.x, workArea.y, half, workArea.height}
                          : Rect{workArea.x + half, workArea.y, workArea.width - half, workArea.height};
    }

    // Presses on the window's title bar with `keys` held, drags it by (dx, dy) and releases.
    // `midway` runs halfway.
    void dragTitleBar(const Element& window, int dx, int dy, std::vector<xcb_keycode_t> keys,
                      const std::function<void()>& midway = {}) {
        const Rect frame = *frameOf(window);
        pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + 10));
        pointer.dragBy(dx, dy, keys, midway);
    }

    std::size_t count(const std::string& prefix) { return startingWith(messages(), prefix).size(); }

    // The program's open menu: a mapped window of its own that no window manager manages.
    std::optional<Rect> openMenu(const Child& ostrel) const {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
        if (!windows) return std::nullopt;
        for (const WindowInfo& window : *windows) {
            if (window.ownerPid == ostrel.pid &&
                (window.layer == WindowLayer::menu || window.layer == WindowLayer::unmanaged)) {
                return window.bounds;
            }
        }
        return std::nullopt;
    }

    PointerDriver pointer;
    Rect workArea;
};

TEST_F(OstrelDragE2ETest, DraggingWithTheRegisterKeyRegistersOntoTheSlotUnderThePointer) {
    const Child ostrel = launch();
    const Element draft = openActive("draft 700 300 400 300 title Draft");
    // Onto the left half, with the register key: Super+Shift.
    dragTitleBar(draft, -500, 100, {superKey, PointerDriver::shiftKey},
                 [] { screenshotIfAsked("PIVORA_E2E_DRAG_SHOT"); });
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via drag+commandShift: "));
    EXPECT_TRUE(eventually([&] { return frameOf(draft) == slot(0); })) << "lies on the left slot";
    EXPECT_EQ(count("DRAG BEGIN #"), 1u);

    // A plain drag onto the right half moves the window and registers nothing.
    const Element notes = openActive("notes 1100 400 300 200 title Notes");
    const Rect before = *frameOf(notes);
    dragTitleBar(notes, -200, 100, {});
    ASSERT_TRUE(eventually([&] { return frameOf(notes) && frameOf(notes)->x < before.x - 150; })) << "openbox moved it";
    EXPECT_EQ(count("REGISTER Right"), 0u);
    EXPECT_EQ(count("DRAG BEGIN #"), 1u) << "a plain drag writes nothing";

    // The outlines, shown during the first drag, let clicks through to the window beneath.
    const Rect notesFrame = *frameOf(notes);
    pointer.moveTo(int(notesFrame.x + notesFrame.width / 2), int(notesFrame.y + notesFrame.height / 2));
    pointer.click(1);
    EXPECT_TRUE(eventually([&] { return client_.send("presses notes 1") == "ok 1"; }));

    // Dragging the registered window with the unregister key, anywhere, unregisters it.
    dragTitleBar(draft, 300, 50, {superKey, PointerDriver::shiftKey, PointerDriver::altKey});
    ASSERT_TRUE(eventuallyLogged("UNREGISTER Left: "));
    EXPECT_TRUE(eventuallyLogged("DRAG UNREGISTER: "));
    EXPECT_TRUE(alive(ostrel));
}

// A flick of the hand: the first step may reach the server with the press, before the
// program has asked where the pointer is, and the release may come before the window
// manager has applied the last step. Either way the window pressed on is registered into
// the slot under the release, not the registered window that the first step reaches; so it
// is when the pointer moves to positions (a tablet, a remote desktop), when the server stops
// it at the screen's edge, and when the program comes to the press late.
TEST_F(OstrelDragE2ETest, AFlickIsJudgedWhereItsPressAndReleaseHappened) {
    const Child ostrel = launch();
    const Element draft = openActive("draft 700 300 400 300 title Draft");
    dragTitleBar(draft, -500, 100, {superKey, PointerDriver::shiftKey});
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via drag+commandShift: "));
    ASSERT_TRUE(eventually([&] { return frameOf(draft) == slot(0); }));

    const struct {
        const char* name;
        std::vector<PointerDriver::Step> steps;
        bool firstStepWithPress;
        const char* window;
        bool busy = false;  // the program is stopped from before the press until after the release
    } cases[] = {
        // The first step alone takes the pointer over the registered window on the left.
        {"FirstStepWithThePress", {{-400, 0}, {-120, 20}, {-120, 20}, {-120, 20}}, true, "notes"},
        {"ReleasedRightBehindTheLastStep", {{-20, 0}, {-120, 20}, {-120, 20}, {-500, 20}}, false, "memo"},
        // From the title bar's middle at (1250, 410).
        {"ToPositionsFirstWithThePress",
         {{1000, 430, true}, {700, 450, true}, {400, 470, true}, {250, 480, true}},
         true,
         "tablet"},
        {"IntoTheTopEdgeWithThePress", {{-150, -800}, {-300, 20}, {-300, 20}, {-300, 20}}, true, "edge"},
        {"PastTheLeftEdgeWhileBusy", {{-20, 0}, {-120, 20}, {-120, 20}, {-2000, 20}}, false, "late", true},
    };
    std::size_t registered = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Element notes = openActive(std::string(c.window) + " 1100 400 300 200 title Notes");
        const Rect frame = *frameOf(notes);
        pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + 10));
        if (c.busy) {
            ASSERT_EQ(::kill(ostrel.pid, SIGSTOP), 0);
        }
        pointer.flick(c.steps, {superKey, PointerDriver::shiftKey}, c.firstStepWithPress);
        if (c.busy) {
            // The window manager has moved the window on while the program could not look.
            EXPECT_TRUE(eventually([&] { return frameOf(notes) != frame; }));
            ASSERT_EQ(::kill(ostrel.pid, SIGCONT), 0);
        }
        ++registered;
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(registered) + "] via drag+commandShift: "));
        EXPECT_TRUE(eventually([&] { return frameOf(notes) == slot(0); })) << "lies on the left slot";
        const std::vector<std::string> ends = startingWith(messages(), "DRAG END #" + std::to_string(registered) + " ");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_NE(ends[0].find("CG#" + std::to_string(notes.window) + ":"), std::string::npos) << ends[0];
        EXPECT_NE(ends[0].find("verdict=WINDOW_MOVE target=Left via drag+commandShift"), std::string::npos) << ends[0];
    }
    EXPECT_EQ(count("UNREGISTER "), 0u) << "the registered window stays";
    EXPECT_TRUE(alive(ostrel));
}

// A click on the program's own tray menu over another window, with the register key held,
// while the program is busy: the menu closes at the release, before the press is judged, and
// still ends the press's walk down the windows. The window beneath is not dragged.
TEST_F(OstrelDragE2ETest, AClickOnOurOwnMenuIsNoDragOfTheWindowBeneath) {
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
    const std::string icon = visibleWindowsOf(ostrel.pid).front();
    openActive("beneath 1000 30 900 700 title Beneath");
    ASSERT_EQ(std::system(("xdotool mousemove --window " + icon + " 4 4 click 1").c_str()), 0);
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually([&] { return (menu = openMenu(ostrel)).has_value(); })) << "the menu did not open";
    // Its first row, 設定…, opens the settings window.
    pointer.moveTo(int(menu->center().x), int(menu->y + 12));
    pointer.pressKey(superKey);
    pointer.pressKey(PointerDriver::shiftKey);
    {
        // The program busy: it comes to the click late.
        const Paused busy(ostrel.pid);
        pointer.click(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    pointer.releaseKey(PointerDriver::shiftKey);
    pointer.releaseKey(superKey);
    EXPECT_TRUE(eventuallyLogged("DRAG REGISTER: not started — preflight rejected (Pivora's own window)"))
        << readFile(logFile());
    EXPECT_EQ(count("DRAG BEGIN #"), 0u);
    EXPECT_TRUE(alive(ostrel));
}

// The window manager a few milliseconds behind at the release applies the last step after the
// button is up: the drop is judged once it has caught up.
TEST_F(OstrelDragE2ETest, ADropIsJudgedOnceTheWindowManagerHasCaughtUp) {
    const Child ostrel = launch();
    const std::optional<pid_t> manager = windowManagerPid();
    ASSERT_TRUE(manager);
    const Element notes = openActive("notes 1100 400 300 200 title Notes");
    const Rect frame = *frameOf(notes);
    pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + 10));
    std::optional<Paused> paused;
    pointer.flick({{-20, 0}, {-120, 20}, {-120, 20}, {-500, 20}}, {superKey, PointerDriver::shiftKey}, false,
                  std::chrono::milliseconds(10), [&] { paused.emplace(*manager); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    paused.reset();
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via drag+commandShift: ")) << readFile(logFile());
    EXPECT_TRUE(eventually([&] { return frameOf(notes) == slot(0); })) << "lies on the left slot";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

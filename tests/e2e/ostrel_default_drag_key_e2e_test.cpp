// The mouse with the program's defaults under each window manager's stock bindings. Drag to
// register: the everyday move (a title-bar drag, the manager's own move gesture) registers
// nothing and leaves the window where it was put; the default chord, Ctrl+Super, held on the
// title bar from the press or pressed half-way, registers the window into the slot under the
// release, also when only warps move the pointer and for a maximised window dragged aside and
// down; a chosen key that is the manager's move key registers every move with it, and is
// warned about. The wheel with the left button held switches the slot under the pointer.
// Under openbox the session's pinned configuration gives way to the stock one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xcb/shape.h>

#include "desktop/x11/connection/x11_reply.h"
#include "openbox_process.h"
#include "ostrel_fixture.h"
#include "paused_process.h"
#include "pointer_driver.h"
#include "screen_pixels.h"
#include "worker/rect.h"

namespace pivora {
namespace {

const std::vector<xcb_keycode_t> chord{PointerDriver::controlKey, PointerDriver::superKey};

// The running manager as `wmctrl -m` names it.
std::string runningManagerName() {
    std::unique_ptr<FILE, int (*)(FILE*)> output(::popen("wmctrl -m 2>/dev/null", "r"), ::pclose);
    char line[256];
    while (output && std::fgets(line, sizeof line, output.get())) {
        const std::string text(line);
        if (text.rfind("Name: ", 0) == 0) return text.substr(6, text.find_last_not_of('\n') - 5);
    }
    return "";
}

class OstrelDefaultDragKeyE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        // The session's openbox, or none where an earlier case's stock one ended with it.
        if (const std::string running = runningManagerName(); running == "Openbox" || running.empty()) {
            const char* display = std::getenv("DISPLAY");
            ASSERT_NE(display, nullptr);
            ASSERT_TRUE(stockOpenbox_.start(display, stateFolder_, true, "/etc/xdg/openbox/rc.xml"))
                << "openbox with its stock configuration did not start";
        }
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(pointer.connected());
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        ASSERT_FALSE(displays.empty());
        workArea = displays.front().workArea;
    }

    // Whether the program's outlines of a display show over `area`: a window of the program
    // covering it whose shape is not cut to nothing, as hidden outlines are.
    bool outlinesOver(const Child& ostrel, const Rect& area) const {
        const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
        return windows && std::ranges::any_of(*windows, [&](const WindowInfo& window) {
                   if (window.ownerPid != ostrel.pid || window.bounds != area || !window.number) return false;
                   const Reply<xcb_shape_query_extents_reply_t> extents(xcb_shape_query_extents_reply(
                       shapes_.get(), xcb_shape_query_extents(shapes_.get(), xcb_window_t(*window.number)), nullptr));
                   return extents && (!extents->bounding_shaped || (extents->bounding_shape_extents_width > 1 &&
                                                                    extents->bounding_shape_extents_x >= 0));
               });
    }
    // The running manager once the program's desktop knows its move key.
    std::optional<WindowManagerFacts> managerWithAMoveKey() {
        std::optional<WindowManagerFacts> manager;
        eventually([&] {
            manager = desktop_->windowList().windowManager();
            return manager && manager->moveModifier != 0;
        });
        return manager && manager->moveModifier != 0 ? manager : std::nullopt;
    }
    std::size_t count(const std::string& prefix) { return startingWith(messages(), prefix).size(); }
    // The manager's own move gesture: its move key held, a press anywhere on the window.
    static std::vector<xcb_keycode_t> moveKeyOf(const WindowManagerFacts& manager) {
        return {manager.moveModifier == EventFlag::command ? PointerDriver::superKey : PointerDriver::altKey};
    }
    void pressKeys(const std::vector<xcb_keycode_t>& keys) {
        for (const xcb_keycode_t key : keys) pointer.pressKey(key);
    }
    void releaseKeys(const std::vector<xcb_keycode_t>& keys) {
        for (const xcb_keycode_t key : keys) pointer.releaseKey(key);
    }
    // Opens a window at (x, y) and waits until its frame's top shows on the screen: Mutter
    // takes a title-bar drag only once it has drawn the window (a hand reaches for what it
    // sees).
    Element openShown(const std::string& name, int x, int y) {
        const Rect top{double(x) + 10, double(y) + 4, 380, 16};
        const std::vector<std::uint32_t> before = screen.settled(top);
        const Element window =
            openActive(name + " " + std::to_string(x) + " " + std::to_string(y) + " 400 300 title Window");
        EXPECT_TRUE(screen.shown(top, before)) << "the window does not show";
        return window;
    }
    Rect leftSlot() const { return {workArea.x, workArea.y, std::floor(workArea.width / 2), workArea.height}; }

    OpenboxProcess stockOpenbox_;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> shapes_{xcb_connect(nullptr, nullptr),
                                                                               &xcb_disconnect};
    PointerDriver pointer;
    ScreenPixels screen;
    Rect workArea;
};

// Each case drags a new window from the right half by (-500, 100), over the left slot, and
// lets go there. Only with the chord held at the release is it registered and placed on the
// slot; otherwise it lies where the drag put it, and nothing is logged. Openbox moves no window
// pressed with a modifier held: there the chord is pressed once the move has begun.
TEST_F(OstrelDefaultDragKeyE2ETest, OnlyTheChordRegistersAndTheEverydayMoveStaysAMove) {
    const Child ostrel = launch();
    const std::optional<WindowManagerFacts> manager = managerWithAMoveKey();
    ASSERT_TRUE(manager) << "not a manager whose move key is known";
    const bool openbox = manager->name == "Openbox";
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED "));
    const std::string started = startingWith(messages(), "EVENT TAP: STARTED ").front();
    EXPECT_NE(started.find(" drag register=control+command unregister=none"), std::string::npos) << started;
    ASSERT_TRUE(eventuallyLogged("WINDOW MANAGER: "));
    EXPECT_NE(startingWith(messages(), "WINDOW MANAGER: ").front().find(" drag register=control+command (default)"),
              std::string::npos);

    const auto titleBar = [](const Rect& frame) { return Point{frame.x + frame.width / 2, frame.y + 10}; };
    const auto inside = [](const Rect& frame) { return frame.center(); };
    const auto noOutlines = [&] { EXPECT_FALSE(outlinesOver(ostrel, workArea)) << "outlines of a plain move"; };
    const auto chordWithOutlines = [&] {
        pressKeys(chord);
        EXPECT_TRUE(eventually([&] { return outlinesOver(ostrel, workArea); })) << "no outlines with the chord";
    };
    const struct {
        const char* name;
        bool registers;
        std::function<void(const Rect& frame)> drag;
        bool underOpenbox = true;  // openbox does not move a window pressed with a modifier held
    } cases[] = {
        {"a plain drag by the title bar", false,
         [&](const Rect& frame) {
             const Point at = titleBar(frame);
             pointer.moveTo(int(at.x), int(at.y));
             pointer.dragBy(-500, 100, {}, noOutlines);
         }},
        {"the manager's own move gesture", false,
         [&](const Rect& frame) {
             const Point at = inside(frame);
             pointer.moveTo(int(at.x), int(at.y));
             pointer.dragBy(-500, 100, moveKeyOf(*manager), noOutlines);
         }},
        {"the chord held from the press on", true,
         [&](const Rect& frame) {
             const Point at = titleBar(frame);
             pointer.moveTo(int(at.x), int(at.y));
             pointer.dragBy(-500, 100, chord);
         },
         false},
        {"the chord pressed half-way", true,
         [&](const Rect& frame) {
             const Point at = titleBar(frame);
             pointer.moveTo(int(at.x), int(at.y));
             pointer.dragBy(-500, 100, {}, chordWithOutlines);
             releaseKeys(chord);
         }},
        // No raw motion tells of a warp: the pointer is asked after while the button is held.
        {"warps alone, the chord pressed half-way", true,
         [&](const Rect& frame) {
             const Point at = titleBar(frame);
             pointer.moveTo(int(at.x), int(at.y));
             pointer.press(1);
             for (int step = 1; step <= 20; ++step) {
                 pointer.warpTo(int(at.x) - 25 * step, int(at.y) + 5 * step);
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of a hand
                 if (step == 10) chordWithOutlines();
             }
             pointer.release(1);
             releaseKeys(chord);
         }},
    };
    std::size_t registered = 0;
    int opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (openbox && !c.underOpenbox) continue;
        const Element window = openShown("w" + std::to_string(opened++), 1100, 300);
        const Rect before = *frameOf(window);
        const std::size_t logged = messages().size();
        c.drag(before);
        if (c.registers) {
            ++registered;
            ASSERT_TRUE(
                eventuallyLogged("REGISTER Left [" + std::to_string(registered) + "] via drag+control+command: "))
                << readFile(logFile());
            EXPECT_TRUE(eventually([&] { return frameOf(window) == leftSlot(); })) << "lies on the left slot";
            continue;
        }
        // Where the drag put it: the manager may round a step or two.
        EXPECT_TRUE(eventually([&] {
            const std::optional<Rect> now = frameOf(window);
            return now && std::abs(now->x - (before.x - 500)) <= 12 && std::abs(now->y - (before.y + 100)) <= 12 &&
                   now->width == before.width && now->height == before.height;
        })) << "not where the drag put it: "
            << (frameOf(window) ? shortText(*frameOf(window)) : "gone");
        const std::vector<std::string> all = messages();
        const std::vector<std::string> since(all.begin() + std::ptrdiff_t(logged), all.end());
        EXPECT_TRUE(startingWith(since, "DRAG ").empty() && startingWith(since, "REGISTER ").empty())
            << readFile(logFile());
    }
    EXPECT_EQ(count("REGISTER "), registered);
    EXPECT_TRUE(alive(ostrel));
}

// A key chosen to be the manager's move key registers every move with it, and is named once in
// the log at start-up. Each drag holds it and presses inside a new window: a hand's drag; a
// flick right after the pointer was warped there (no raw motion tells of a warp); a drag the
// manager falls behind and catches up with after the last motion, the button still held; a
// flick with the manager a few milliseconds behind at the release (KWin lists no
// _NET_REQUEST_FRAME_EXTENTS, so the release's round trip through it goes another way).
TEST_F(OstrelDefaultDragKeyE2ETest, AChosenMoveKeyRegistersEveryMoveWithItAndIsWarnedAbout) {
    const std::optional<WindowManagerFacts> manager = managerWithAMoveKey();
    ASSERT_TRUE(manager) << "not a manager whose move key is known";
    const bool super = manager->moveModifier == EventFlag::command;
    const std::string key = super ? "commandOnly" : "option";
    presetDefaults({{"dragKey", key}});
    const Child ostrel = launch();
    const std::vector<xcb_keycode_t> keys = moveKeyOf(*manager);
    ASSERT_TRUE(eventuallyLogged("DRAG REGISTER: register key "));
    const std::string warning = startingWith(messages(), "DRAG REGISTER: register key ").front();
    EXPECT_NE(warning.find("is also " + manager->name + "'s move modifier — every move with it registers"),
              std::string::npos)
        << warning;
    const std::optional<pid_t> managerPid = windowManagerPid();
    ASSERT_TRUE(managerPid);

    const std::vector<PointerDriver::Step> flick{{-20, 0}, {-120, 20}, {-120, 20}, {-240, 60}};
    const struct {
        const char* name;
        std::function<void(Point inside, const Element& window)> drag;
    } cases[] = {
        {"a hand's drag",
         [&](Point inside, const Element&) {
             pointer.moveTo(int(inside.x), int(inside.y));
             pointer.dragBy(-500, 100, keys);
         }},
        {"a flick right after a warp, with its outlines",
         [&](Point inside, const Element&) {
             pointer.moveTo(100, 900);
             pointer.warpTo(int(inside.x), int(inside.y));
             pointer.flick(flick, keys, true, std::chrono::milliseconds(10), [&] {
                 EXPECT_TRUE(eventually([&] { return outlinesOver(ostrel, workArea); }))
                     << "no outlines over the work area";
             });
         }},
        {"a drag whose window the manager moves only after its last step, with its outlines",
         [&](Point inside, const Element& window) {
             const double left = frameOf(window)->x;
             pointer.moveTo(int(inside.x), int(inside.y));
             for (const xcb_keycode_t key : keys) pointer.pressKey(key);
             pointer.press(1);
             // Steps the program hears of (16 ms apart at least), all before it probes the
             // window again: the first is too short to tell a move, the manager starts its
             // move past its threshold and moves the window at the step after. Then the
             // hand holds still.
             for (const int step : {-2, -20, -1}) {
                 pointer.moveBy(step, 0);
                 std::this_thread::sleep_for(std::chrono::milliseconds(17));
             }
             EXPECT_TRUE(eventually([&] { return frameOf(window) && frameOf(window)->x < left - 20; }))
                 << "the manager did not take the drag";
             EXPECT_TRUE(eventually([&] { return outlinesOver(ostrel, workArea); }))
                 << "no outlines once the window caught up";
             pointer.moveBy(-500, 100);
             pointer.release(1);
             for (const xcb_keycode_t key : keys) pointer.releaseKey(key);
         }},
        {"a flick with the manager behind at the release",
         [&](Point inside, const Element&) {
             pointer.moveTo(int(inside.x), int(inside.y));
             std::optional<Paused> paused;
             pointer.flick(flick, keys, false, std::chrono::milliseconds(10), [&] { paused.emplace(*managerPid); });
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }},
    };
    int registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Element window = openActive("w" + std::to_string(registered) + " 700 300 400 300 title Window");
        const Rect frame = *frameOf(window);
        c.drag({frame.x + frame.width / 2, frame.y + frame.height / 2}, window);
        ++registered;
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(registered) + "] via drag+" + key + ": "))
            << readFile(logFile());
        EXPECT_TRUE(eventually([&] { return frameOf(window) == leftSlot(); })) << "lies on the left slot";
    }
    EXPECT_EQ(count("DRAG BEGIN #"), 4u);
    EXPECT_EQ(count("DRAG REGISTER: register key "), 1u) << "warned about once";
    EXPECT_TRUE(alive(ostrel));
}

// The wheel with the program's default trigger, the left button held over a slot: each step
// shows the slot's next window, whatever the manager binds to the button and the wheel.
TEST_F(OstrelDefaultDragKeyE2ETest, TheWheelWithTheLeftButtonHeldShowsTheSlotsNextWindow) {
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=leftButton "));
    std::vector<Element> left;
    for (const std::string name : {"Alpha", "Beta"}) {
        left.push_back(openAndRegister(name + " 100 100 400 300 title " + name, Side::left, left.size() + 1));
    }
    ASSERT_TRUE(eventually([&] { return frameOf(left[0]) && frameOf(left[0]) == frameOf(left[1]); }));
    const Point middle = frameOf(left[0])->center();
    pointer.moveTo(int(middle.x), int(middle.y));
    pointer.press(1);
    // Each step once the last has verified itself, as a hand's steps come apart.
    for (const std::size_t shown : {0, 1}) {
        const std::size_t results = count("RESULT #");
        pointer.click(5);
        EXPECT_TRUE(eventually([&] { return inFront(left[shown], left[1 - shown]); })) << "step " << shown << "\n"
                                                                                       << readFile(logFile());
        EXPECT_TRUE(eventually([&] { return count("RESULT #") == results + 1; })) << readFile(logFile());
    }
    pointer.release(1);
    EXPECT_EQ(count("WHEEL RECEIVED: SWITCH_LEFT"), 2u);
    EXPECT_TRUE(alive(ostrel));
}

// A maximised window in character cells dragged aside and down onto the left slot with the
// chord: by its title bar, the chord held from the press, and with the manager's move gesture
// from inside, the chord made up half-way. xfwm4 and KWin restore the window as the drag begins or slide it
// maximised sideways only (KWin, from inside); either way it is registered and lies on the
// slot, on the screen.
TEST_F(OstrelDefaultDragKeyE2ETest, AMaximisedWindowDraggedAsideAndDownIsRegistered) {
    const Child ostrel = launch();
    const std::optional<WindowManagerFacts> manager = managerWithAMoveKey();
    ASSERT_TRUE(manager) << "not a manager whose move key is known";
    if (manager->name != "Xfwm4" && manager->name != "KWin") {
        GTEST_SKIP() << manager->name << " moves no maximised window";
    }
    const std::vector<xcb_keycode_t> moveKey = moveKeyOf(*manager);
    const struct {
        const char* name;
        std::function<void()> drag;
    } cases[] = {
        {"by the title bar, the chord held",
         [&] {
             pointer.moveTo(1400, int(workArea.y) + 10);
             pointer.dragBy(-800, 300, chord);
         }},
        {"with the manager's move gesture, the chord made up half-way",
         [&] {
             pointer.moveTo(1400, 600);
             pointer.dragBy(-800, 50, moveKey, [&] {
                 pressKeys({PointerDriver::controlKey, PointerDriver::superKey});
             });
             releaseKeys(chord);
         }},
    };
    std::size_t registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In character cells, as a terminal sizes itself: maximised, it falls short of the
        // work area by part of a cell.
        const Element big =
            openActive("big" + std::to_string(registered) + " 1000 300 400 300 base 2x2 inc 7x13 maximised title Big");
        ASSERT_TRUE(eventually([&] { return frameOf(big) && frameOf(big)->width > 1000; })) << "not maximised";
        c.drag();
        ++registered;
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(registered) + "] via drag+control+command: "))
            << readFile(logFile());
        // At the slot's corner, in whole cells.
        EXPECT_TRUE(eventually([&] {
            const std::optional<Rect> frame = frameOf(big);
            const Rect slot = leftSlot();
            return frame && frame->x == slot.x && frame->y == slot.y && frame->width <= slot.width &&
                   frame->height <= slot.height && frame->width > slot.width - 7 && frame->height > slot.height - 13;
        })) << "lies on the left slot";
    }
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

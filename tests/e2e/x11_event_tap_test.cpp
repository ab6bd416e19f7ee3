// The X11 event tap on the virtual desktop, driven by XTEST buttons and keys over a window
// of the test client: what the tap reports, under every button map, which wheel steps the
// window still receives, and the context menu a right press opened.
#include "desktop/x11/input/x11_event_tap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pointer_driver.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

namespace F = EventFlag;
using K = TapEventKind;

struct Seen {
    TapEventKind kind;
    EventFlags flags;
    int lines;
    Point location;        // all but modifier changes
    MouseButtons buttons;  // wheel steps and presses only
};

class X11EventTapTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        ASSERT_TRUE(driver.connected());
        // Client area (101, 120) to (501, 420) below openbox's title bar.
        window_ = open("W 100 100 400 300");
        ASSERT_TRUE(eventually([&] { return activeWindow() == window_; }));
        driver.moveTo(300, 270);
    }

    void TearDown() override {
        tap.stop();
        EXPECT_TRUE(driver.setButtonMap({}));
        EXPECT_TRUE(driver.setXtestButtonMap({}));
        X11DesktopTest::TearDown();
    }

    // Starts the tap with a handler that records every event and swallows every wheel step
    // it can.
    void startTap(EventFlags swallowed) {
        tap.setSwallowedModifiers(swallowed);
        std::string why;
        ASSERT_TRUE(tap.start(
            [this](const TapEvent& event, TapPointer& pointer) {
                Seen seen{event.kind, event.flags, event.lines, {}, {}};
                if (beforeAsking) beforeAsking(event.kind);
                if (event.kind != K::flagsChanged) seen.location = pointer.location();
                if (event.kind != K::motion && event.kind != K::flagsChanged) seen.buttons = pointer.buttons();
                std::lock_guard lock(mutex_);
                seen_.push_back(seen);
                return event.kind == K::wheel;
            },
            why))
            << why;
    }

    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void forgetSeen() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }
    std::vector<Seen> seenOf(TapEventKind kind) {
        std::vector<Seen> found;
        for (const Seen& each : seen()) {
            if (each.kind == kind) found.push_back(each);
        }
        return found;
    }

    // What came of closing the menu, once the tap has answered.
    std::future<ContextMenuClosing> closeContextMenu() {
        auto answer = std::make_shared<std::promise<ContextMenuClosing>>();
        tap.closeContextMenu([answer](const ContextMenuClosing& closing) { answer->set_value(closing); });
        return answer->get_future();
    }
    // Its outcome; nothing when the tap did not answer in time.
    std::optional<ContextMenuClosing::Outcome> closeContextMenuNow() {
        std::future<ContextMenuClosing> closing = closeContextMenu();
        if (closing.wait_for(effectDeadline) != std::future_status::ready) return std::nullopt;
        return closing.get().outcome;
    }

    void awaitSteps(std::size_t count) {
        ASSERT_TRUE(eventually([&] { return seenOf(K::wheel).size() == count; }));
    }

    int presses(int button) {
        const std::string answer = client_.send("presses W " + std::to_string(button));
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    PointerDriver driver;
    // Runs on the tap's thread before the pointer is asked about an event: a tap that comes
    // to an event late.
    std::function<void(TapEventKind)> beforeAsking;
    // The tap's context menus are closed by this: the real closer unless a test puts in its own.
    ContextMenuCloser closer = x11ContextMenuCloser("");
    X11EventTap tap{"", [this](const ContextMenuTarget& target) { return closer(target); }};
    Element window_;

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

TEST_F(X11EventTapTest, TheTriggerModifierKeepsWheelStepsFromTheWindowWhateverElseIsHeld) {
    startTap(F::option);
    // Num Lock on, as on many desktops: the grabs hold for every lock state.
    driver.pressKey(PointerDriver::numLockKey);
    driver.releaseKey(PointerDriver::numLockKey);
    // The pointer stays frozen until the tap answers, while XTEST keys go on at once: each
    // key change waits for the step before it, as a person's would.
    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    awaitSteps(1);
    driver.pressKey(PointerDriver::shiftKey);
    driver.click(4);
    awaitSteps(2);
    driver.releaseKey(PointerDriver::shiftKey);
    driver.click(6);
    awaitSteps(3);
    driver.releaseKey(PointerDriver::altKey);
    // Without the trigger the window scrolls; once the last step is in, so are the others.
    driver.click(5);
    driver.click(7);
    ASSERT_TRUE(eventually([&] { return presses(7) == 1; }));
    awaitSteps(5);
    EXPECT_EQ(presses(5), 1);
    EXPECT_EQ(presses(4), 0);
    EXPECT_EQ(presses(6), 0);
    driver.pressKey(PointerDriver::numLockKey);
    driver.releaseKey(PointerDriver::numLockKey);

    const std::vector<Seen> steps = seenOf(K::wheel);
    ASSERT_EQ(steps.size(), 5u) << "one report per step, whether the grab took it or not";
    const std::vector<std::pair<EventFlags, int>> expected{
        {F::option, -1}, {F::option | F::shift, 1}, {F::option, 0}, {0, -1}, {0, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].flags, expected[i].first);
        EXPECT_EQ(steps[i].lines, expected[i].second);
        EXPECT_EQ(steps[i].location.x, 300);
        EXPECT_EQ(steps[i].location.y, 270);
    }
    EXPECT_TRUE(eventually([&] { return activeWindow() == window_; })) << "the focus stays";
}

// Measured first: while a button is held over a window, that window's client holds the
// pointer (the implicit grab), so no passive grab of ours can take the wheel from it. The
// tap still sees the chord.
TEST_F(X11EventTapTest, WithAButtonHeldTheTapSeesTheChordAndTheWindowScrollsToo) {
    startTap(F::option);
    driver.press(1);
    driver.click(5);
    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    awaitSteps(2);
    driver.releaseKey(PointerDriver::altKey);
    driver.release(1);
    EXPECT_TRUE(eventually([&] { return presses(5) == 2; })) << "even the trigger modifier cannot take it";
    EXPECT_TRUE(eventually([&] { return !seenOf(K::leftUp).empty(); }));

    const std::vector<Seen> steps = seenOf(K::wheel);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].buttons.left);
    EXPECT_FALSE(steps[0].buttons.right);
    ASSERT_EQ(seenOf(K::leftDown).size(), 1u);
    EXPECT_EQ(seenOf(K::leftDown)[0].location.x, 300);
}

// An open menu's pointer grab keeps our grab from the wheel without a button held: the step
// is still reported, once, after the core press did not come.
TEST_F(X11EventTapTest, AnotherClientsPointerGrabTakesTheStepAndTheTapStillSeesIt) {
    startTap(F::option);
    ASSERT_TRUE(driver.grabPointer());
    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    awaitSteps(1);
    driver.releaseKey(PointerDriver::altKey);
    driver.ungrabPointer();
    EXPECT_EQ(seenOf(K::wheel)[0].flags, F::option);
    // The grab had it: the window never did.
    driver.click(7);
    ASSERT_TRUE(eventually([&] { return presses(7) == 1; }));
    EXPECT_EQ(presses(5), 0);
    awaitSteps(2);
}

TEST_F(X11EventTapTest, DragsAndModifierChangesArriveInOrder) {
    startTap(0);
    driver.press(1);
    driver.moveBy(5, 0);
    driver.pressKey(PointerDriver::shiftKey);
    driver.moveBy(5, 0);
    driver.releaseKey(PointerDriver::shiftKey);
    driver.release(1);
    driver.press(3);
    driver.release(3);
    ASSERT_TRUE(eventually([&] { return !seenOf(K::rightUp).empty(); }));

    std::vector<std::pair<TapEventKind, EventFlags>> order;
    for (const Seen& each : seen()) order.emplace_back(each.kind, each.flags);
    const std::vector<std::pair<TapEventKind, EventFlags>> expected{
        {K::leftDown, 0},     {K::motion, 0}, {K::flagsChanged, F::shift}, {K::motion, F::shift},
        {K::flagsChanged, 0}, {K::leftUp, 0}, {K::rightDown, 0},           {K::rightUp, 0}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(seenOf(K::leftUp)[0].location.x, 310);
}

// The pointer moves on before the tap asks where it is: a button is still reported where it
// went down or up, whether the pointer moved by steps or to a position (XTEST's absolute
// motion, as a remote desktop sends it).
TEST_F(X11EventTapTest, AButtonIsReportedWhereItHappenedThoughThePointerMovedOn) {
    std::atomic<int> buttons = 0;
    std::atomic<int> movedOn = 0;
    beforeAsking = [&](TapEventKind kind) {
        if (kind != K::leftDown && kind != K::leftUp) return;
        const int button = ++buttons;
        EXPECT_TRUE(eventually([&] { return movedOn >= button; }));
    };
    // Lets the tap ask about the button, once the pointer has moved on.
    const auto letAsk = [&](TapEventKind kind, std::size_t count) {
        ++movedOn;
        ASSERT_TRUE(eventually([&] { return seenOf(kind).size() == count; }));
    };
    startTap(0);
    driver.press(1);
    driver.moveBy(-40, 0);
    driver.moveBy(-40, 10);
    letAsk(K::leftDown, 1);
    driver.release(1);
    driver.moveBy(25, -30);
    letAsk(K::leftUp, 1);
    driver.press(1);
    driver.moveTo(400, 350);
    letAsk(K::leftDown, 2);
    driver.release(1);
    letAsk(K::leftUp, 2);
    const auto at = [](const Seen& seen) { return std::pair(seen.location.x, seen.location.y); };
    EXPECT_EQ(at(seenOf(K::leftDown)[0]), std::pair(300.0, 270.0));
    EXPECT_EQ(at(seenOf(K::leftUp)[0]), std::pair(220.0, 280.0));
    EXPECT_EQ(at(seenOf(K::leftDown)[1]), std::pair(245.0, 250.0));
    EXPECT_EQ(at(seenOf(K::leftUp)[1]), std::pair(400.0, 350.0));
}

// The tap comes to the press once the pointer has moved on in steps that the server stopped
// at the screen's edges, or to positions: the press, each motion and the release are still
// reported where they happened.
TEST_F(X11EventTapTest, PressMotionAndReleaseAreWhereTheyHappenedAtTheEdgesAndWithPositions) {
    std::atomic<bool> movedOn = false;
    beforeAsking = [&](TapEventKind kind) {
        if (kind == K::leftDown) {
            EXPECT_TRUE(eventually([&] { return movedOn.load(); }));
        }
    };
    startTap(0);
    const struct {
        const char* name;
        std::function<void()> before, after;
        Point press, released;
    } cases[] = {
        {"steps past the left edge",
         [&] { driver.moveTo(100, 270); },
         [&] {
             driver.moveBy(-400, 0);
             driver.moveBy(0, 20);
         },
         {100, 270},
         {0, 290}},
        {"steps past the bottom right corner",
         [&] { driver.moveTo(1800, 1000); },
         [&] {
             driver.moveBy(400, 400);
             driver.moveBy(-10, 0);
         },
         {1800, 1000},
         {1909, 1079}},
        {"a position, then a step",
         [&] { driver.moveTo(200, 200); },
         [&] {
             driver.moveTo(350, 300);
             driver.moveBy(10, 5);
         },
         {200, 200},
         {360, 305}},
        {"steps into the edge, then positions",
         [&] { driver.moveBy(-5000, 0); },
         [&] {
             driver.moveTo(50, 60);
             driver.moveTo(70, 80);
         },
         {0, 305},
         {70, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movedOn = false;
        c.before();
        forgetSeen();
        driver.press(1);
        c.after();
        movedOn = true;
        driver.release(1);
        ASSERT_TRUE(eventually([&] { return !seenOf(K::leftUp).empty(); }));
        const std::vector<Seen> motions = seenOf(K::motion);
        ASSERT_FALSE(motions.empty());
        EXPECT_EQ(seenOf(K::leftDown).at(0).location, c.press);
        EXPECT_EQ(motions.back().location, c.released);
        EXPECT_EQ(seenOf(K::leftUp).at(0).location, c.released);
    }
}

// A warp (xdotool, a keyboard pointer tool, a window manager) brings no raw motion: the
// press, each motion and the release after one are still where the pointer is, when the
// tap comes to the press only once the pointer has moved on in steps, when the warp comes in
// the middle of a drag, and when only warps move the pointer while the button is held.
TEST_F(X11EventTapTest, AfterAWarpPressMotionAndReleaseAreWhereThePointerIs) {
    std::atomic<bool> lateToPress = false;
    std::atomic<bool> movedOn = false;
    beforeAsking = [&](TapEventKind kind) {
        if (kind == K::leftDown && lateToPress) {
            EXPECT_TRUE(eventually([&] { return movedOn.load(); }));
        }
    };
    startTap(0);
    const struct {
        const char* name;
        bool lateToPress;
        std::function<void()> before, after;
        Point press, released;
    } cases[] = {
        {"a warp, then a quick drag in steps",
         true,
         [&] { driver.warpTo(700, 500); },
         [&] {
             driver.moveBy(-40, 0);
             driver.moveBy(-40, 10);
         },
         {700, 500},
         {620, 510}},
        {"a warp in the middle of a drag",
         false,
         [&] { driver.moveTo(300, 270); },
         [&] {
             driver.moveBy(10, 0);
             driver.warpTo(900, 600);
             driver.moveBy(-20, 5);
         },
         {300, 270},
         {880, 605}},
        // Nothing but warps while the button is held: each shows as a motion by itself.
        {"warps alone while the button is held",
         false,
         [&] { driver.moveTo(400, 300); },
         [&] {
             for (const Point to : {Point{500, 320}, Point{600, 340}}) {
                 driver.warpTo(int(to.x), int(to.y));
                 EXPECT_TRUE(eventually([&] {
                     const std::vector<Seen> motions = seenOf(K::motion);
                     return !motions.empty() && motions.back().location == to;
                 })) << "no motion at the warp";
             }
         },
         {400, 300},
         {600, 340}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lateToPress = c.lateToPress;
        movedOn = false;
        c.before();
        forgetSeen();
        driver.press(1);
        if (!c.lateToPress) {
            ASSERT_TRUE(eventually([&] { return !seenOf(K::leftDown).empty(); }));
        }
        c.after();
        movedOn = true;
        driver.release(1);
        ASSERT_TRUE(eventually([&] { return !seenOf(K::leftUp).empty(); }));
        const std::vector<Seen> motions = seenOf(K::motion);
        ASSERT_FALSE(motions.empty());
        EXPECT_EQ(seenOf(K::leftDown).at(0).location, c.press);
        EXPECT_EQ(motions.back().location, c.released);
        EXPECT_EQ(seenOf(K::leftUp).at(0).location, c.released);
    }
}

TEST_F(X11EventTapTest, StartsOnceAndDeliversNothingOnceStopped) {
    startTap(F::option);
    std::string why;
    EXPECT_TRUE(tap.start([](const TapEvent&, TapPointer&) { return false; }, why));
    tap.stop();
    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    driver.releaseKey(PointerDriver::altKey);
    EXPECT_TRUE(eventually([&] { return presses(5) == 1; })) << "no grab is left";
    EXPECT_TRUE(seen().empty());
}

TEST_F(X11EventTapTest, OnlyAMenuOfTheProcessThatGotTheRightPressIsClosed) {
    startTap(0);
    driver.press(3);
    driver.release(3);
    ASSERT_TRUE(eventually([&] { return !seenOf(K::rightUp).empty(); }));

    TestClientProcess other;
    ASSERT_EQ(other.send("menu N 600 600").rfind("ok", 0), 0u);
    EXPECT_EQ(closeContextMenuNow(), ContextMenuClosing::Outcome::noMenu) << "another process's menu stays";
    command("menu M 620 620");
    EXPECT_EQ(closeContextMenuNow(), ContextMenuClosing::Outcome::closed);
    EXPECT_TRUE(eventually([&] { return client_.send("keys W 9") == "ok 1"; })) << "the Escape went to the focus";
}

// The closer on its own, given a press on the window whose process has a menu open: only an
// Escape the server took counts as sent.
TEST_F(X11EventTapTest, TheCloserSaysWhatCameOfTheEscape) {
    command("menu M 620 620");
    using O = ContextMenuClosing::Outcome;
    struct Case {
        xcb_keycode_t escape;
        ContextMenuClosing expected;
    };
    const Case cases[] = {
        {0, {O::failed, "the keyboard has no Escape key"}},
        {1, {O::failed, "the X display refused the Escape key (error 2)"}},  // below the keyboard's keycodes
        {PointerDriver::escapeKey, {O::closed, ""}},
    };
    ContextMenuCloser closeMenu = x11ContextMenuCloser("");
    for (const Case& each : cases) {
        SCOPED_TRACE(int(each.escape));
        EXPECT_EQ(closeMenu({.topLevel = window_.window, .x = 300, .y = 270, .escape = each.escape}), each.expected);
    }
    EXPECT_TRUE(eventually([&] { return client_.send("keys W 9") == "ok 1"; })) << "one Escape went out";
    EXPECT_EQ(closeMenu({}), ContextMenuClosing{}) << "no press, no menu";
}

// A left-handed desktop swaps the buttons in the core map (xmodmap) or in the mouse's own
// map, natural scrolling swaps the wheel's, and the two maps add up. Each is changed while
// the tap runs; without grabs the raw events alone tell the tap what happened.
TEST_F(X11EventTapTest, ButtonsAreReportedAsTheButtonMapsMakeThem) {
    startTap(0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> coreMap;
        std::vector<std::uint8_t> mouseMap;
        std::vector<TapEventKind> buttons13;  // for a click of physical button 1, then of 3
        std::vector<int> lines45;             // for a step of physical button 4, then of 5
    };
    const std::vector<K> swapped{K::rightDown, K::rightUp, K::leftDown, K::leftUp};
    const std::vector<K> straight{K::leftDown, K::leftUp, K::rightDown, K::rightUp};
    // clang-format off
    const Case cases[] = {
        {"left-handed core map",       {3, 2, 1},       {},        swapped,  {1, -1}},
        {"left-handed mouse",          {},              {3, 2, 1}, swapped,  {1, -1}},
        {"both maps, undoing each other", {3, 2, 1},    {3, 2, 1}, straight, {1, -1}},
        {"natural scrolling",          {1, 2, 3, 5, 4}, {},        straight, {-1, 1}},
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(driver.setButtonMap(each.coreMap));
        ASSERT_TRUE(driver.setXtestButtonMap(each.mouseMap));
        forgetSeen();
        for (const std::uint8_t button : {1, 3, 4, 5}) driver.click(button);
        awaitSteps(2);
        std::vector<TapEventKind> buttons;
        for (const Seen& seen : seen()) {
            if (seen.kind != K::motion && seen.kind != K::wheel) buttons.push_back(seen.kind);
        }
        EXPECT_EQ(buttons, each.buttons13);
        const std::vector<Seen> steps = seenOf(K::wheel);
        EXPECT_EQ((std::vector<int>{steps[0].lines, steps[1].lines}), each.lines45);
    }
}

// Closing a context menu waits for the X server; a grabbed wheel step freezes the pointer
// until the tap answers it, so the two must not wait for each other.
TEST_F(X11EventTapTest, AGrabbedWheelStepIsAnsweredWhileAContextMenuIsStillBeingClosed) {
    std::promise<ContextMenuTarget> asked;
    std::promise<void> release;
    closer = [&asked, released = release.get_future().share()](const ContextMenuTarget& target) {
        asked.set_value(target);
        released.wait();
        return ContextMenuClosing{.outcome = ContextMenuClosing::Outcome::closed, .why = {}};
    };
    startTap(F::option);
    driver.press(3);
    driver.release(3);
    ASSERT_TRUE(eventually([&] { return !seenOf(K::rightUp).empty(); }));
    // Where the press was counts, not where the pointer went since.
    driver.moveTo(400, 300);
    std::future<ContextMenuClosing> closing = closeContextMenu();
    std::future<ContextMenuTarget> target = asked.get_future();
    ASSERT_EQ(target.wait_for(effectDeadline), std::future_status::ready);

    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    awaitSteps(1);
    driver.releaseKey(PointerDriver::altKey);
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "still closing";
    release.set_value();
    ASSERT_EQ(closing.wait_for(effectDeadline), std::future_status::ready);
    EXPECT_EQ(closing.get().outcome, ContextMenuClosing::Outcome::closed);

    const ContextMenuTarget pressed = target.get();
    EXPECT_NE(pressed.topLevel, XCB_WINDOW_NONE) << "the press went to the window's frame";
    EXPECT_EQ(pressed.x, 300);
    EXPECT_EQ(pressed.y, 270);
    EXPECT_EQ(pressed.escape, PointerDriver::escapeKey);
    // The step was kept from the window.
    driver.click(7);
    ASSERT_TRUE(eventually([&] { return presses(7) == 1; }));
    EXPECT_EQ(presses(5), 0);
}

}  // namespace
}  // namespace pivora

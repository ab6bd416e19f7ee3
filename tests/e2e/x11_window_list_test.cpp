// The X11 window list as the window-server reader sees it: stacking order, owners, outer
// frames, layers, visibility and opacity, and the windows no window manager manages.
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "desktop/x11/connection/x11_reply.h"
#include "pointer_driver.h"
#include "round_trip_counter.h"
#include "support/test_client.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

using WindowListTest = X11DesktopTest;

// Three windows of different sizes and places, so a mixed-up order or a frame paired with the
// wrong window shows in the comparison.
TEST_F(WindowListTest, ListsTheClientsWindowsFrontToBackWithOwnerAndOuterFrame) {
    const Element a = open("a 100 120 400 300");
    const Element b = open("b 300 200 500 250");
    const Element c = open("c 700 400 300 320");

    // Openbox raises each new window; EWMH's stacking list then reads c, b, a from the front.
    const std::vector<std::int64_t> expected{c.window, b.window, a.window};
    // Polled, since the manager stacks and frames new windows some time after they are opened.
    ASSERT_TRUE(eventually([&] { return clientWindowNumbers() == expected; }));
    const std::vector<CGWin> windows = clientWindows();
    // open takes the client area; outerFrame gives the rectangle expected once the manager's
    // decoration is added around it.
    EXPECT_EQ(windows[0], (CGWin{c.window, client_.pid(), outerFrame(700, 400, 300, 320)}));
    EXPECT_EQ(windows[1], (CGWin{b.window, client_.pid(), outerFrame(300, 200, 500, 250)}));
    EXPECT_EQ(windows[2], (CGWin{a.window, client_.pid(), outerFrame(100, 120, 400, 300)}));
}

TEST_F(WindowListTest, TheOwnerComesFromTheXServerNotFromWhatTheWindowClaims) {
    // Many toolkits set no _NET_WM_PID, and a client may state a wrong one.
    const Element silent = open("silent 100 120 400 300 net-wm-pid 0");
    // Pid 1 is a real process, so a list that believed the claim would give this window to another
    // owner and it would be missing from the client's windows below.
    const Element claiming = open("claiming 300 200 400 300 net-wm-pid 1");
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{claiming.window, silent.window};
    }));
}

TEST_F(WindowListTest, TheTrayHostIsADockInFrontAndNotOnScreenForTheEngine) {
    const Element a = open("a 100 120 400 300");
    // Once the client's window is known to be listed, a missing one below cannot be put down to
    // timing.
    ASSERT_TRUE(eventually([&] { return clientWindowNumbers() == std::vector<std::int64_t>{a.window}; }));
    const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
    ASSERT_TRUE(all);
    ASSERT_FALSE(all->empty());
    // The dock stays above normal windows (openbox), so it leads the list.
    EXPECT_EQ(all->front().layer, WindowLayer::dock);
    // The engine sees the client's window and nothing of the tray host.
    std::vector<std::int64_t> onScreen;
    // windowServer_ reads the same desktop as the engine does and drops what the engine must not
    // see; the raw list above still has the dock.
    for (const CGWin& window : windowServer_->onScreen()) onScreen.push_back(window.number);
    EXPECT_EQ(onScreen, std::vector<std::int64_t>{a.window});
}

TEST_F(WindowListTest, DialogsStayInLayerZeroAndOnScreen) {
    const Element parent = open("parent 100 120 400 300");
    const Element dialog = open("dialog 150 160 300 200 dialog transient-for parent");
    // The dialog has to stay in front of its parent, and both have to pass the filter for ordinary
    // on-screen windows.
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{dialog.window, parent.window};
    }));
}

TEST_F(WindowListTest, AMinimisedWindowIsListedButNotOnScreen) {
    const Element kept = open("kept 100 120 400 300");
    const Element minimised = open("minimised 300 200 400 300");
    command("minimise minimised");
    // Leaving the on-screen list is the sign that the minimise is done; the full list is read only
    // after that.
    ASSERT_TRUE(eventually([&] { return clientWindowNumbers() == std::vector<std::int64_t>{kept.window}; }));

    const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
    ASSERT_TRUE(all);
    const auto entry = std::find_if(all->begin(), all->end(), [&](const WindowInfo& info) {
        return info.number == std::int64_t(minimised.window);
    });
    ASSERT_NE(entry, all->end());
    // The entry stays, with its usual layer; only the flag tells that the window cannot be seen.
    EXPECT_FALSE(entry->onScreen);
    EXPECT_EQ(entry->layer, WindowLayer::normal);

    const auto visible = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
    ASSERT_TRUE(visible);
    // onScreenOnly must apply the same flag when it filters, or the two lists would contradict
    // each other.
    for (const WindowInfo& info : *visible) EXPECT_NE(info.number, std::int64_t(minimised.window));
}

TEST_F(WindowListTest, OpacityBecomesAlphaAndAFullyTransparentWindowIsNotOnScreen) {
    const Element plain = open("plain 100 120 400 300");
    const Element half = open("half 200 150 400 300");
    const Element clear = open("clear 300 200 400 300");
    command("opacity half 0.5");
    command("opacity clear 0");
    // Zero opacity takes clear off the screen, while the half transparent window stays in its
    // place above plain.
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{half.window, plain.window};
    }));

    const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
    ASSERT_TRUE(all);
    // An empty result stands for a listed window that states no opacity. A window missing from the
    // list would look the same, so that case is reported as a failure; ASSERT cannot be used in a
    // lambda that returns a value.
    const auto alphaOf = [&](const Element& window) -> std::optional<double> {
        for (const WindowInfo& info : *all) {
            if (info.number == std::int64_t(window.window)) return info.alpha;
        }
        ADD_FAILURE() << "window " << window.window << " not listed";
        return std::nullopt;
    };
    EXPECT_FALSE(alphaOf(plain).has_value());
    // X properties carry integers, so one half may come back slightly off. The -1 makes a missing
    // alpha fail the comparison and keeps the test from reading an empty optional.
    EXPECT_NEAR(alphaOf(half).value_or(-1), 0.5, 1e-6);
    EXPECT_EQ(alphaOf(clear), 0.0);
}

// The numbers of the listed windows in their order, the unmanaged ones left out when told.
std::vector<std::optional<std::int64_t>> numbersOf(const std::vector<WindowInfo>& list, bool managedOnly = false) {
    std::vector<std::optional<std::int64_t>> numbers;
    for (const WindowInfo& info : list) {
        // Layers from notification upwards count as unmanaged here, menus among them. An entry
        // without a number is kept as an empty one, so positions still match the list.
        if (!managedOnly || info.layer < WindowLayer::notification) numbers.push_back(info.number);
    }
    return numbers;
}

TEST_F(WindowListTest, AMenuNoManagerManagesIsListedInFrontOfTheFrameBelowItWithItsLayer) {
    const Element below = open("below 100 120 400 300");
    const std::string answer = client_.send("menu popup 150 160");
    const auto menu = TestClientProcess::windowOf(answer);
    ASSERT_TRUE(menu) << answer;

    // Two views of one desktop: onScreenOnly leaves the menu out, and allLayers adds it together
    // with other unmanaged windows.
    auto onScreen = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
    auto layered = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
    ASSERT_TRUE(onScreen && layered);
    const WindowInfo& front = layered->front();
    EXPECT_EQ(front.number, std::int64_t(*menu));
    EXPECT_EQ(front.layer, WindowLayer::menu);
    EXPECT_EQ(front.ownerPid, std::int64_t(client_.pid())) << "the menu states no _NET_WM_PID";
    // The position is exactly the one asked for, with nothing added for decoration, since no
    // manager frames this window.
    EXPECT_EQ(front.bounds, (Rect{150, 160, 120, 160}));
    // Among the window manager's own unmanaged windows (openbox keeps a 1x1 one off screen)
    // the managed windows keep their order.
    EXPECT_EQ(numbersOf(*layered, true), numbersOf(*onScreen));

    // Restacked below a later window's frame, the menu comes right after it.
    const Element later = open("later 600 300 300 200");
    // The restack goes over a connection of the test's own; the unique_ptr closes it on each way
    // out, a failed ASSERT included.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> direct(xcb_connect(nullptr, nullptr),
                                                                                xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(direct.get()), 0);
    // Openbox puts a managed window inside a frame of its own, so on the root it is the frame that
    // is the menu's sibling. X refuses to stack against a window that is not a sibling, hence the
    // parent and not later itself.
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(direct.get(), xcb_query_tree(direct.get(), later.window), nullptr));
    ASSERT_TRUE(tree);
    // The values must follow the order of the mask bits: the sibling first, then the stack mode.
    const std::uint32_t stacking[] = {tree->parent, XCB_STACK_MODE_BELOW};
    xcb_configure_window(direct.get(), *menu, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, stacking);
    Reply<xcb_get_input_focus_reply_t>(  // a round trip: the restack is done
        xcb_get_input_focus_reply(direct.get(), xcb_get_input_focus(direct.get()), nullptr));
    onScreen = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
    layered = desktop_->windowList().copyWindowInfo(WindowListOption::allLayers);
    ASSERT_TRUE(onScreen && layered);
    const auto numbers = numbersOf(*layered);
    const auto at = std::find(numbers.begin(), numbers.end(), std::int64_t(later.window));
    ASSERT_NE(at, numbers.end());
    // Checked before at[1] is read: later could be the last entry if the menu were missing.
    ASSERT_NE(at + 1, numbers.end());
    EXPECT_EQ(at[1], std::int64_t(*menu)) << testing::PrintToString(numbers);
    EXPECT_EQ(numbersOf(*layered, true), numbersOf(*onScreen));
    // The search starts at later's place, so it also proves that below comes behind it.
    EXPECT_NE(std::find(at, numbers.end(), std::int64_t(below.window)), numbers.end());
}

TEST_F(WindowListTest, NamesTheRunningWindowManagerAsItNamesItself) {
    const std::optional<WindowManagerFacts> manager = desktop_->windowList().windowManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->name, "Openbox");
    EXPECT_EQ(manager->moveModifier, EventFlag::option);
}

TEST_F(WindowListTest, OurOwnWindowsAreListedButNeverOnScreenForTheEngine) {
    std::string error;
    // Runs in the test process, so its window carries our own pid and must be recognised as ours.
    const auto own = TestClient::connect("", error);
    ASSERT_NE(own, nullptr) << error;
    const auto ownWindow = TestClientProcess::windowOf(own->execute("open own 200 200 400 300"));
    ASSERT_TRUE(ownWindow);
    const Element other = open("other 100 120 400 300");

    const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
    ASSERT_TRUE(all);
    const auto entry = std::find_if(all->begin(), all->end(),
                                    [&](const WindowInfo& info) { return info.number == std::int64_t(*ownWindow); });
    ASSERT_NE(entry, all->end());
    EXPECT_EQ(entry->ownerPid, std::int64_t(::getpid()));

    const std::vector<CGWin> onScreen = windowServer_->onScreen();
    // Another client's window has to be present, or the check that ours is absent would also pass
    // on an empty list.
    EXPECT_TRUE(std::any_of(onScreen.begin(), onScreen.end(),
                            [&](const CGWin& window) { return window.number == other.window; }));
    EXPECT_TRUE(std::none_of(onScreen.begin(), onScreen.end(),
                             [&](const CGWin& window) { return window.number == *ownWindow; }));
}

// What a press came to: the window manager may move the window before the interface
// thread reads the list.
TEST_F(WindowListTest, AMomentKeepsTheWindowsWhereTheyWereWhenItWasMarked) {
    const Element moved = open("moved 100 120 400 300");
    WindowList& list = desktop_->windowList();
    // The moment must be marked with the window in its final place; marked earlier it would keep a
    // frame from before the manager placed it.
    ASSERT_TRUE(eventually([&] { return list.knownFrame(moved.window) == outerFrame(100, 120, 400, 300); }));
    // Zero stands for no particular press time: the moment is the desktop as it is now.
    const std::optional<InputMoment> pressed = list.markMoment(0);
    ASSERT_TRUE(pressed);
    command("move moved 600 500");
    // Without this wait the old frame might be found simply because the move had not arrived yet.
    ASSERT_TRUE(eventually([&] { return list.knownFrame(moved.window) == outerFrame(600, 500, 400, 300); }));

    // Gives nothing both for a missing list and for a window not in it; either way the comparison
    // with a real frame fails.
    const auto frameIn = [&](const std::optional<std::vector<WindowInfo>>& windows) -> std::optional<Rect> {
        if (!windows) return std::nullopt;
        for (const WindowInfo& info : *windows) {
            if (info.number == std::int64_t(moved.window)) return info.bounds;
        }
        return std::nullopt;
    };
    EXPECT_EQ(frameIn(list.copyWindowInfo(WindowListOption::allLayers, *pressed)), outerFrame(100, 120, 400, 300));
    EXPECT_EQ(frameIn(list.copyWindowInfo(WindowListOption::all)), outerFrame(600, 500, 400, 300));
    // A moment this list never marked: the list of now.
    EXPECT_EQ(frameIn(list.copyWindowInfo(WindowListOption::all, InputMoment{pressed->id + 100})),
              outerFrame(600, 500, 400, 300));
}

// The server time of each button press on the desktop, as XInput 2 reports it raw to any
// client, as the event tap sees it.
class RawPresses {
public:
    // Connects and selects the raw presses before it returns, so an object made ahead of a click
    // cannot miss it. If the extension or the selection fails, selected_ stays false and next()
    // gives nothing.
    RawPresses() : connection_(xcb_connect(nullptr, nullptr), &xcb_disconnect) {
        xcb_connection_t* c = connection_.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // XInput 2 expects a client to state the version it speaks before it uses the rest of the
        // extension.
        const Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        // The request reads the mask words straight after the head, so bits must follow it
        // directly; the 1 in the head is the number of such words.
        struct Mask {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        };
        // Selecting on the master devices reports a click once, not again for the device behind
        // it.
        const Mask mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        // The checked form waits for the server's verdict, so the selection is in force
        // afterwards; a null reply means no error.
        const Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &mask.head)));
        selected_ = version && !error;
    }

    // The next press's time; nothing when none came in time.
    std::optional<xcb_timestamp_t> next() {
        // One deadline for the whole search, so a stream of other events cannot stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (selected_ && std::chrono::steady_clock::now() < deadline) {
            // Polling does not block, unlike waiting for an event, which would never return if no
            // press came. Each event is freed at the end of its turn.
            const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_.get()));
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The top bit only marks events sent by another client, so it is masked off. XInput 2
            // events arrive under one generic code, with their real kind in event_type.
            if ((event->response_type & 0x7F) != XCB_GE_GENERIC) continue;
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
            if (generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS) continue;
            return reinterpret_cast<const xcb_input_raw_button_press_event_t&>(*event).time;
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    // Stays false unless the constructor got both the version and the selection; next() then
    // returns at once without waiting out the deadline.
    bool selected_ = false;
};

// A press marked late, when the window manager has moved a window and a menu shown at the
// press has closed: the moment of the press's own time still holds both as they were.
TEST_F(WindowListTest, APressMarkedLateFindsTheDesktopOfItsOwnInstant) {
    const Element moved = open("moved 100 120 400 300");
    const std::optional<xcb_window_t> menu = TestClientProcess::windowOf(client_.send("menu popup 150 160"));
    ASSERT_TRUE(menu);
    WindowList& list = desktop_->windowList();
    ASSERT_TRUE(eventually([&] { return list.knownFrame(moved.window) == outerFrame(100, 120, 400, 300); }));
    // Made before the click, since raw presses from before the selection are not delivered.
    RawPresses presses;
    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    // Far from the window (100 to 500 across), the menu and the place the window moves to, so the
    // press meets neither of them.
    driver.moveTo(1500, 900);
    driver.click(1);
    // The server's own stamp for the press, the same clock the backend is asked about below.
    const std::optional<xcb_timestamp_t> pressed = presses.next();
    ASSERT_TRUE(pressed);
    command("move moved 600 500");
    command("withdraw popup");
    // The list must already know the new place, so that only a look back in time can give the old
    // one.
    ASSERT_TRUE(eventually([&] { return list.knownFrame(moved.window) == outerFrame(600, 500, 400, 300); }));

    // Marked after both changes but with the time of the press, so the list has to go back through
    // what it remembers.
    const std::optional<InputMoment> late = list.markMoment(*pressed);
    ASSERT_TRUE(late);
    const std::optional<std::vector<WindowInfo>> windows = list.copyWindowInfo(WindowListOption::allLayers, *late);
    ASSERT_TRUE(windows);
    // number is optional, so the value sought is wrapped the same way; an entry without a number
    // then never matches.
    const auto numbered = [&](xcb_window_t window) {
        return std::ranges::find(*windows, std::optional(std::int64_t(window)), &WindowInfo::number);
    };
    ASSERT_NE(numbered(moved.window), windows->end());
    EXPECT_EQ(numbered(moved.window)->bounds, outerFrame(100, 120, 400, 300));
    EXPECT_NE(numbered(*menu), windows->end()) << "the menu shown at the press";
}

// A drag's probes ask on the interface thread every few hundredths of a second.
TEST_F(WindowListTest, AKnownFrameIsAnsweredWithoutWaitingForTheServer) {
    const Element window = open("window 100 120 400 300");
    WindowList& list = desktop_->windowList();
    // The mirror may know the frame before the window manager has placed it.
    ASSERT_TRUE(eventually([&] { return list.knownFrame(window.window) == outerFrame(100, 120, 400, 300); }));
    // Counting starts only after the wait above, whose own requests would spoil the result.
    round_trips::start();
    const std::optional<Rect> frame = list.knownFrame(window.window);
    // No window is listed under this number. A miss must also be answered from memory and not by
    // asking the server.
    const std::optional<Rect> none = list.knownFrame(std::int64_t(window.window) + 1000);
    // Covers both lookups, the hit and the miss: a single wait for a reply in either would make
    // the count more than 0.
    EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
    EXPECT_EQ(frame, outerFrame(100, 120, 400, 300));
    EXPECT_EQ(none, std::nullopt);
}

}  // namespace
}  // namespace pivora

// Accessibility on X11 through the element readers: titles, roles, frames, raising,
// minimising, focus records, hit tests and destroyed observers.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <mutex>

#include "paused_process.h"
#include "round_trip_counter.h"
#include "seen_frame.h"
#include "terminal_window.h"
#include "worker/rect.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

using AccessibilityTest = X11DesktopTest;

// The name of the running window manager's program ("" when none is known).
std::string windowManagerName() {
    const std::optional<pid_t> manager = windowManagerPid();
    if (!manager) return {};
    std::ifstream comm("/proc/" + std::to_string(*manager) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST_F(AccessibilityTest, ReadsTitlesFromNetWmNameAndFromLatin1WmName) {
    const Element utf8 = open("utf8 100 120 400 300 title Grüße ☃ «quoted»");
    const Element legacy = open("legacy 200 150 400 300");
    command("legacy-title legacy Café crème");
    EXPECT_EQ(ax_->string(utf8, Attribute::title), "Grüße ☃ «quoted»");
    EXPECT_EQ(ax_->string(legacy, Attribute::title), "Café crème");
    command("title utf8 renamed");
    EXPECT_EQ(ax_->string(utf8, Attribute::title), "renamed");
}

// xterm writes a title Latin-1 cannot hold into WM_NAME as COMPOUND_TEXT, and sets no
// _NET_WM_NAME: it read as its escape sequences and JIS bytes ("$(B%&%$%s%I...").
TEST_F(AccessibilityTest, ReadsAJapaneseTitleXtermWritesAsCompoundText) {
    const std::string title = "ウインドウ番号 1 テスト";
    const TerminalWindow terminal(title, 100, 120, stateFolder_, *windowServer_);
    ASSERT_NE(terminal.window().window, 0u) << "xterm did not show";
    std::optional<std::string> read;
    EXPECT_TRUE(eventually([&] { return (read = ax_->string(terminal.window(), Attribute::title)) == title; }))
        << "read " << read.value_or("nothing");
}

// An application may turn a window into another kind (a start centre into a document): the
// change is reported with the window, and its reads give the new class at once.
TEST_F(AccessibilityTest, AChangedClassIsReportedWithItsWindowAndReadBack) {
    const Element office = open("office 100 120 400 300 class office-startcenter");
    EXPECT_EQ(ax_->string(office, Attribute::windowClass), "office-startcenter");
    EXPECT_EQ(ax_->string(office, Attribute::windowInstance), "pivora_test_client");
    struct Reports {
        std::mutex mutex;
        std::vector<Element> seen;
    };
    const auto reports = std::make_shared<Reports>();
    Accessibility& accessibility = desktop_->accessibility();
    // On the event thread: noted only, read afterwards.
    accessibility.setWindowClassChangedHandler([reports](const Element& window) {
        std::lock_guard lock(reports->mutex);
        reports->seen.push_back(window);
    });
    command("class office office-writer");
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(reports->mutex);
        return reports->seen == std::vector<Element>{office};
    }));
    EXPECT_EQ(ax_->string(office, Attribute::windowClass), "office-writer");
    accessibility.setWindowClassChangedHandler({});
}

TEST_F(AccessibilityTest, StandardWindowsMayBeRegisteredAndDialogsMayNot) {
    const Element standard = open("standard 100 120 400 300");
    const Element dialog = open("dialog 150 160 300 200 dialog");
    // A transient without a dialog type is still a dialog to the user.
    const Element transient = open("transient 200 200 300 200 transient-for standard");

    EXPECT_EQ(ax_->string(standard, Attribute::role), "AXWindow");
    EXPECT_EQ(ax_->string(standard, Attribute::subrole), "AXStandardWindow");
    EXPECT_EQ(ax_->rejectReason(standard), std::nullopt);
    for (const Element& window : {dialog, transient}) {
        EXPECT_EQ(ax_->string(window, Attribute::role), "AXWindow");
        EXPECT_EQ(ax_->rejectReason(window), "subrole=AXDialog (panel/sheet/dialog excluded)");
    }
}

TEST_F(AccessibilityTest, AMinimisedWindowIsRejectedAndComesBackWhenUnminimised) {
    const Element window = open("w 100 120 400 300");
    ASSERT_EQ(desktop_->accessibility().setAttribute(window, Attribute::minimized, true), AXError::success);
    EXPECT_EQ(ax_->boolean(window, Attribute::minimized), true);
    EXPECT_EQ(ax_->rejectReason(window), "minimized");
    EXPECT_TRUE(clientWindows().empty());

    ASSERT_EQ(desktop_->accessibility().setAttribute(window, Attribute::minimized, false), AXError::success);
    EXPECT_EQ(ax_->boolean(window, Attribute::minimized), false);
    EXPECT_TRUE(eventually([&] { return clientWindowNumbers() == std::vector<std::int64_t>{window.window}; }));
}

TEST_F(AccessibilityTest, MovedAndSizedWindowsReadBackTheirFrame) {
    const Element window = open("w 100 120 400 300");
    ASSERT_EQ(ax_->frame(window), outerFrame(100, 120, 400, 300));

    struct Case {
        const char* name;
        Rect frame;
    };
    const Case cases[] = {
        {"move and grow", {640, 300, 900, 500}},
        {"shrink in place", {640, 300, 320, 240}},
        {"to the top-left corner", {0, 24, 700, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::position, c.frame.origin()),
                  AXError::success);
        EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::size, c.frame.size()), AXError::success);
        const auto frame = ax_->frame(window);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->x, c.frame.x, 3);
        EXPECT_NEAR(frame->y, c.frame.y, 3);
        EXPECT_NEAR(frame->width, c.frame.width, 3);
        EXPECT_NEAR(frame->height, c.frame.height, 3);
        const std::vector<CGWin> listed = clientWindows();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].bounds, *frame);
    }
}

TEST_F(AccessibilityTest, MisusedSettersAreRefusedAndChangeNothing) {
    const Element window = open("w 100 120 400 300");
    const Element app = Element::application(client_.pid());
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Element element;
        Attribute attribute;
        AttributeValue value;
        AXError error;
    };
    const Case cases[] = {
        {"position given as a size", window, Attribute::position, Size{10, 10}, AXError::illegalArgument},
        {"position not a number", window, Attribute::position, Point{nan, 10}, AXError::illegalArgument},
        {"empty size", window, Attribute::size, Size{0, 300}, AXError::illegalArgument},
        {"size not a number", window, Attribute::size, Size{400, nan}, AXError::illegalArgument},
        {"main window of another process", app, Attribute::mainWindow,
         Element::forWindow(client_.pid() + 1, window.window), AXError::illegalArgument},
        {"not frontmost", app, Attribute::frontmost, false, AXError::illegalArgument},
        {"read-only title", window, Attribute::title, std::string("new"), AXError::attributeUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop_->accessibility().setAttribute(c.element, c.attribute, c.value), c.error);
    }
    EXPECT_EQ(ax_->frame(window), outerFrame(100, 120, 400, 300));
    EXPECT_EQ(ax_->string(window, Attribute::title), "w");
    EXPECT_EQ(desktop_->accessibility().performAction(app, Action::raise), AXError::actionUnsupported);
}

TEST_F(AccessibilityTest, ASizeBelowTheMinimumEndsAtTheMinimumWithoutWaitingOut) {
    const Element window = open("w 100 120 400 300 min 200x150");
    // The window manager answers with the minimum size: that answer completes the request.
    EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::size, Size{100, 100}), AXError::success);
    EXPECT_EQ(ax_->frame(window), outerFrame(100, 120, 200, 150));
}

TEST_F(AccessibilityTest, ASizeBelowTheMinimumOfAWindowAtItsMinimumIsDoneAsItIs) {
    // The window manager changes nothing, so no configure would ever end a wait for one.
    const Element window = open("w 100 120 200 150 min 200x150");
    const Rect atMinimum = outerFrame(100, 120, 200, 150);
    struct Case {
        const char* name;
        Size size;
    };
    const Case cases[] = {
        {"smaller both ways", {100, 100}},
        {"narrower only", {120, atMinimum.height}},
        {"lower only", {atMinimum.width, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::size, c.size), AXError::success);
        EXPECT_EQ(ax_->frame(window), atMinimum);
    }
}

// A placement whose answer the mirror already knows, as a switch's re-placement of a window
// that cannot fit its slot: once the decision has synced, its setters ask the server nothing.
TEST_F(AccessibilityTest, APlacementTheSizeHintsAnswerAsItIsAsksTheServerNothing) {
    struct Case {
        const char* name;
        const char* window;
        const char* afterOpen;  // a client command, or nothing
        Rect frame;             // at its minimum
    };
    const Case cases[] = {
        {"at the minimum it was mapped with", "first 100 120 200 150 min 200x150", nullptr,
         outerFrame(100, 120, 200, 150)},
        {"at a minimum raised since", "second 300 200 300 220 min 100x100", "min second 300x220",
         outerFrame(300, 200, 300, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Element window = open(c.window);
        if (c.afterOpen) command(c.afterOpen);
        const Decision decision = desktop_->beginDecision();
        ASSERT_EQ(ax_->frame(window), c.frame);  // the decision's one sync
        round_trips::start();
        Accessibility& accessibility = desktop_->accessibility();
        const Rect slot{c.frame.x, c.frame.y, 120, 90};
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot.size()), AXError::success);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
        EXPECT_EQ(ax_->frame(window), c.frame);
        EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
    }
}

// Windows the window manager does not give the slot's frame exactly: each placement ends at
// the manager's answer, never at the deadline, and the same placement again, as each switch
// makes it, asks the server nothing.
TEST_F(AccessibilityTest, APlacementEndsAtTheWindowManagersAnswerAndIsNotAskedAgain) {
    struct Case {
        const char* name;
        const char* window;
        Rect slot;
        std::optional<Rect> answer;  // nothing: wherever the manager keeps it
    };
    // Slots that hold no whole number of the windows' steps. Openbox's frame adds 2 to the
    // width and 25 to the height.
    const Case cases[] = {
        {"a terminal in 7x17 cells over a base",
         "term 100 120 400 300 base 4x4 inc 7x17 min 11x21",
         {200, 150, 701, 500},
         Rect{200, 150, 699, 488}},
        {"a video at 16:9, its height fitted to the width",
         "video 100 120 400 300 aspect 16:9",
         {200, 150, 701, 500},
         Rect{200, 150, 701, 418}},
        {"a video at 16:9 in a wide slot, its width fitted to the height",
         "wide 100 120 400 300 aspect 16:9",
         {200, 150, 1500, 500},
         Rect{200, 150, 846, 499}},
        {"a maximum size below the slot's",
         "small 100 120 400 300 max 600x400",
         {200, 150, 701, 500},
         Rect{200, 150, 602, 425}},
        // Undecorated, so the visible frame is the content alone.
        {"a window that draws its own frame and shadow",
         "shadowed 100 120 400 300 shadow 20,22,15,25",
         {200, 150, 701, 500},
         Rect{200, 150, 701, 500}},
        {"maximised before it is placed",
         "big 100 120 400 300 maximised",
         {200, 150, 701, 500},
         Rect{200, 150, 701, 500}},
        // The window manager keeps it on the screen, which no hint tells.
        {"asked off the screen", "kept 100 120 400 300", {3000, 2000, 402, 325}, std::nullopt},
    };
    Accessibility& accessibility = desktop_->accessibility();
    const auto place = [&](const Element& window, const Rect& slot) {
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot.size()), AXError::success);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Element window = open(c.window);
        place(window, c.slot);
        const std::optional<Rect> placed = ax_->frame(window);
        ASSERT_TRUE(placed);
        if (c.answer) {
            EXPECT_EQ(*placed, *c.answer);
        }

        const Decision decision = desktop_->beginDecision();
        ASSERT_EQ(ax_->frame(window), placed);  // the decision's one sync
        round_trips::start();
        place(window, c.slot);
        EXPECT_EQ(ax_->frame(window), placed);
        EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
        command("close " + std::string(c.window).substr(0, std::string(c.window).find(' ')));
    }
}

// A window manager that clamps a request to the frame the window has answers it with a
// synthetic ConfigureNotify alone (ICCCM 4.1.5): that is the answer, not the deadline.
TEST_F(AccessibilityTest, ARequestTheWindowManagerRefusesWithoutAMoveEndsAtItsAnswer) {
    const std::string name = windowManagerName();
    if (name == "openbox" || name == "icewm")
        GTEST_SKIP() << name << " lets a request that changes nothing pass in silence";
    const Element window = open("kept 100 120 400 300");
    Accessibility& accessibility = desktop_->accessibility();
    // The manager keeps it on the screen: the first request moves it to the screen's edge.
    ASSERT_EQ(accessibility.setAttribute(window, Attribute::position, Point{3000, 2000}), AXError::success);
    const std::optional<Rect> atTheEdge = ax_->frame(window);
    ASSERT_TRUE(atTheEdge);
    // Further off, it stays where it is (Mutter; KWin lets it go there): nothing but the
    // manager's answer ends the wait.
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, Point{3100, 2100}), AXError::success);
    const std::optional<Rect> after = ax_->frame(window);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after == atTheEdge || after->origin() == (Point{3100, 2100}));
}

// A window maximised at the size its normal frame has comes back to the very same frame when
// it leaves the state (Mutter), which no configure tells: the placement still goes on.
TEST_F(AccessibilityTest, AMaximisedWindowWhoseFrameStaysAsItLeavesTheStateIsPlaced) {
    if (windowManagerName() == "icewm") GTEST_SKIP() << "icewm keeps the frame and gives no answer";
    const Element window = open("big 0 24 1920 1056 maximised");
    ASSERT_TRUE(eventually([&] { return ax_->boolean(window, Attribute::fullScreen) == false && ax_->frame(window); }));
    const Rect slot{0, 24, 960, 1056};
    Accessibility& accessibility = desktop_->accessibility();
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot.size()), AXError::success);
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
    EXPECT_EQ(ax_->frame(window), slot);
}

// A window that draws its own frame keeps a shadow inside its X window (_GTK_FRAME_EXTENTS):
// its frame is the part the user sees, in Accessibility and in the window list alike, and
// it follows the margins as the client changes them (GTK does when it is maximised or tiled;
// Mutter then keeps what is seen where it was, openbox the X window).
TEST_F(AccessibilityTest, AWindowThatDrawsItsOwnFrameIsTheFrameTheUserSees) {
    const Element window = open("shadowed 100 120 400 300 shadow 20,22,15,25");
    const auto listed = [&] {
        const std::vector<CGWin> windows = clientWindows();
        return windows.size() == 1 ? std::optional(windows[0].bounds) : std::nullopt;
    };
    const std::optional<Rect> seen = seenFrame(window.window);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->size(), (Size{358, 260}));
    EXPECT_EQ(ax_->frame(window), seen);
    EXPECT_EQ(listed(), seen);

    // The manager may answer the change with a configure of its own: once it is still, both agree.
    command("shadow shadowed 0 0 0 0");
    EXPECT_TRUE(eventually([&] {
        const std::optional<Rect> now = seenFrame(window.window);
        return now && ax_->frame(window) == now && listed() == now;
    }));

    // A manager that knows of no shadow (openbox, icewm) keeps the whole X window on the
    // screen: a slot it fits in with its shadow.
    // Placed once the desktop reads the new margin; a manager that knows of it (Mutter) may
    // move the window for it after its answer to the placement: the frame the user sees
    // ends as the slot.
    command("shadow shadowed 10 10 10 10");
    ASSERT_TRUE(eventually([&] {
        const std::optional<Rect> now = seenFrame(window.window);
        return now && ax_->frame(window) == now;
    }));
    const Rect slot{100, 100, 800, 800};
    Accessibility& accessibility = desktop_->accessibility();
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, slot.origin()), AXError::success);
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot.size()), AXError::success);
    EXPECT_TRUE(eventually([&] { return ax_->frame(window) == slot && seenFrame(window.window) == slot; }))
        << "placed at " << (ax_->frame(window) ? shortText(*ax_->frame(window)) : "none");
}

// A window manager that lets a request pass in silence (stopped here; one just started or a
// busy one does it too) has not answered it: the same request again is sent again, and not
// reported done while the window stays where it was.
TEST_F(AccessibilityTest, APlacementTheWindowManagerLetPassIsAskedAgain) {
    const Element window = open("quiet 100 120 400 300");
    const std::optional<Rect> before = ax_->frame(window);
    ASSERT_TRUE(before);
    const std::optional<pid_t> manager = windowManagerPid();
    ASSERT_TRUE(manager);
    Accessibility& accessibility = desktop_->accessibility();
    const Size slot{701, 500};
    {
        const Paused stopped(*manager);
        accessibility.setMessagingTimeout(Element::systemWide(), 0.3);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot), AXError::cannotComplete);
        EXPECT_EQ(accessibility.setAttribute(window, Attribute::size, slot), AXError::cannotComplete);
        EXPECT_EQ(ax_->frame(window), before);
        accessibility.setMessagingTimeout(Element::systemWide(), messagingTimeout);
    }
    // Once it runs again it answers the requests it was sent.
    EXPECT_TRUE(eventually([&] { return ax_->frame(window) != before; }));
}

TEST_F(AccessibilityTest, RaiseBringsAWindowToTheFrontWithoutActivatingIt) {
    const Element back = open("back 100 120 400 300");
    const Element front = open("front 200 150 400 300");
    ASSERT_TRUE(eventually([&] { return activeWindow() == front; }));
    ASSERT_EQ(clientWindowNumbers(), (std::vector<std::int64_t>{front.window, back.window}));

    ASSERT_EQ(desktop_->accessibility().performAction(back, Action::raise), AXError::success);
    EXPECT_EQ(clientWindowNumbers(), (std::vector<std::int64_t>{back.window, front.window}));
    EXPECT_EQ(activeWindow(), front);
    // Raising what is on top already is done at once.
    EXPECT_EQ(desktop_->accessibility().performAction(back, Action::raise), AXError::success);
}

TEST_F(AccessibilityTest, RaiseBeneathTheFullScreenWindowTheUserWorksInIsDecidedAtOnce) {
    const Element back = open("back 100 120 400 300");
    const Element middle = open("middle 150 140 400 300");
    const Element video = open("video 200 150 400 300");
    focus(video);
    command("fullscreen video");
    ASSERT_TRUE(eventually([&] { return ax_->boolean(video, Attribute::fullScreen) == true; }));
    ASSERT_EQ(clientWindowNumbers(), (std::vector<std::int64_t>{video.window, middle.window, back.window}));
    Accessibility& accessibility = desktop_->accessibility();
    // Done by the layer rules, not by a deadline: the window manager keeps the video above
    // the layer a raise reaches, and has nothing to change for the window just beneath it.
    EXPECT_EQ(accessibility.performAction(middle, Action::raise), AXError::success);
    EXPECT_EQ(accessibility.performAction(back, Action::raise), AXError::success);
    EXPECT_EQ(clientWindowNumbers(), (std::vector<std::int64_t>{video.window, back.window, middle.window}));
    EXPECT_EQ(activeWindow(), video);

    // Out of full screen it is a window like the others again, and a raise goes above it.
    command("unfullscreen video");
    ASSERT_TRUE(eventually([&] { return ax_->boolean(video, Attribute::fullScreen) == false; }));
    EXPECT_EQ(accessibility.performAction(middle, Action::raise), AXError::success);
    EXPECT_EQ(clientWindowNumbers().front(), middle.window);
}

TEST_F(AccessibilityTest, AWindowWithAMaximumSizeEndsAtItWithoutWaitingOut) {
    const Element window = open("small 100 120 300 200 max 400x300");
    // Asked for more than it may have: the window manager's answer is the maximum.
    EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::size, Size{960, 1000}), AXError::success);
    const Size maximum = outerFrame(0, 0, 400, 300).size();
    EXPECT_TRUE(eventually([&] {
        const std::optional<Rect> frame = ax_->frame(window);
        return frame && frame->size() == maximum;
    }));
}

TEST_F(AccessibilityTest, TheApplicationKnowsItsWindowsFrontFirstAndItsMainWindow) {
    const Element app = Element::application(client_.pid());
    const Element first = open("first 100 120 400 300");
    const Element second = open("second 200 150 400 300");
    ASSERT_TRUE(eventually([&] { return activeWindow() == second; }));

    EXPECT_EQ(ax_->elements(app, Attribute::windows), (std::vector<Element>{second, first}));
    EXPECT_EQ(ax_->string(app, Attribute::title), "PivoraTestClient");
    EXPECT_EQ(ax_->boolean(app, Attribute::frontmost), true);
    EXPECT_EQ(ax_->element(app, Attribute::focusedWindow), second);
    EXPECT_EQ(ax_->boolean(second, Attribute::main), true);

    // The application is active, so choosing its main window activates that window, once the
    // window manager answers the request.
    ASSERT_EQ(desktop_->accessibility().setAttribute(app, Attribute::mainWindow, first), AXError::success);
    EXPECT_TRUE(eventually([&] { return activeWindow() == first; }));
    EXPECT_EQ(ax_->element(app, Attribute::mainWindow), first);
    EXPECT_EQ(ax_->boolean(first, Attribute::main), true);
    EXPECT_EQ(ax_->boolean(second, Attribute::main), false);
}

TEST_F(AccessibilityTest, AnInactiveApplicationKeepsItsMainWindowUntilItIsBroughtForward) {
    const Element app = Element::application(client_.pid());
    const Element first = open("first 100 120 400 300");
    const Element second = open("second 200 150 400 300");
    TestClientProcess other;
    const auto otherWindow = other.window("open other 600 300 400 300");
    ASSERT_TRUE(otherWindow);
    const Element otherElement = Element::forWindow(other.pid(), *otherWindow);
    ASSERT_TRUE(eventually([&] { return activeWindow() == otherElement; }));
    EXPECT_EQ(ax_->boolean(app, Attribute::frontmost), false);

    // Recorded, not activated: the other application keeps the focus.
    ASSERT_EQ(desktop_->accessibility().setAttribute(app, Attribute::mainWindow, first), AXError::success);
    EXPECT_EQ(activeWindow(), otherElement);
    EXPECT_EQ(ax_->element(app, Attribute::mainWindow), first);

    ASSERT_EQ(desktop_->accessibility().setAttribute(app, Attribute::frontmost, true), AXError::success);
    EXPECT_EQ(activeWindow(), first);
    EXPECT_EQ(ax_->boolean(second, Attribute::main), false);
}

TEST_F(AccessibilityTest, TheElementAtAPointIsTheFrontMostVisibleWindowThere) {
    const Element back = open("back 100 120 400 300");
    const Element front = open("front 300 200 400 300");
    struct Case {
        const char* name;
        Point point;
        std::optional<Element> expected;
    };
    const Case cases[] = {
        {"only the back window", {150, 200}, back},
        {"where both overlap", {350, 250}, front},
        {"only the front window", {650, 500}, front},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element found;
        ASSERT_EQ(desktop_->accessibility().elementAtPosition(c.point, found), AXError::success);
        EXPECT_EQ(found, c.expected);
    }
    command("minimise front");
    ASSERT_TRUE(eventually([&] { return clientWindowNumbers() == std::vector<std::int64_t>{back.window}; }));
    Element found;
    ASSERT_EQ(desktop_->accessibility().elementAtPosition({350, 250}, found), AXError::success);
    EXPECT_EQ(found, back);
}

TEST_F(AccessibilityTest, GoneOrForeignWindowsAreInvalidElements) {
    const Element window = open("w 100 120 400 300");
    ASSERT_EQ(desktop_->accessibility().windowNumber(window), window.window);
    const Element wrongOwner = Element::forWindow(client_.pid() + 1, window.window);
    AttributeValue value;
    EXPECT_EQ(desktop_->accessibility().copyAttribute(wrongOwner, Attribute::title, value), AXError::invalidElement);

    command("close w");
    EXPECT_EQ(desktop_->accessibility().copyAttribute(window, Attribute::title, value), AXError::invalidElement);
    EXPECT_EQ(desktop_->accessibility().setAttribute(window, Attribute::position, Point{0, 0}),
              AXError::invalidElement);
    EXPECT_EQ(desktop_->accessibility().performAction(window, Action::raise), AXError::invalidElement);
    EXPECT_EQ(desktop_->accessibility().windowNumber(window), std::nullopt);
    EXPECT_EQ(desktop_->accessibility().observeDestroyed(window, [](const Element&) {}), 0u);
}

// Reads asked together answer what the same reads one by one answer, element by element:
// a gone or foreign window among live ones is invalid on its own.
TEST_F(AccessibilityTest, ReadsAskedTogetherAnswerAsReadsOneByOne) {
    Accessibility& accessibility = desktop_->accessibility();
    const Element standard = open("standard 100 120 400 300");
    const Element dialog = open("dialog 150 160 300 200 dialog");
    const Element minimised = open("minimised 200 200 300 200");
    ASSERT_EQ(accessibility.setAttribute(minimised, Attribute::minimized, true), AXError::success);
    const Element gone = open("gone 250 250 300 200");
    command("close gone");
    const Element foreign = Element::forWindow(client_.pid() + 1, standard.window);

    const auto oneByOne = [&](const Element& element, Attribute attribute) {
        AttributeRead read;
        read.error = accessibility.copyAttribute(element, attribute, read.value);
        return read;
    };
    const auto same = [](const AttributeRead& a, const AttributeRead& b) {
        return a.error == b.error && (a.error != AXError::success || a.value == b.value);
    };
    const std::vector<Attribute> attributes{Attribute::role, Attribute::subrole,   Attribute::position,
                                            Attribute::size, Attribute::minimized, Attribute::fullScreen,
                                            Attribute::title};
    const std::vector<Element> windows{standard, dialog, minimised, gone, foreign};
    // The window manager may still be taking a new window in or placing it: the answers are
    // compared again until the desktop holds still.
    const auto togetherAgrees = [&](const Element& window) {
        const std::vector<AttributeRead> together = accessibility.copyAttributes(window, attributes);
        if (together.size() != attributes.size()) return false;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (!same(together[i], oneByOne(window, attributes[i]))) return false;
        }
        return true;
    };
    for (const Element& window : windows)
        EXPECT_TRUE(eventually([&] { return togetherAgrees(window); })) << window.window;
    for (const Attribute attribute : {Attribute::role, Attribute::subrole, Attribute::title}) {
        const auto eachAgrees = [&] {
            const std::vector<AttributeRead> together = accessibility.copyAttributeOfEach(windows, attribute);
            if (together.size() != windows.size()) return false;
            for (std::size_t i = 0; i < windows.size(); ++i) {
                if (!same(together[i], oneByOne(windows[i], attribute))) return false;
            }
            return true;
        };
        EXPECT_TRUE(eventually(eachAgrees)) << nameOf(attribute);
    }
    std::vector<std::optional<std::uint32_t>> numbers;
    for (const Element& window : windows) numbers.push_back(accessibility.windowNumber(window));
    EXPECT_EQ(accessibility.windowNumbers(windows), numbers);
    EXPECT_EQ(numbers[0], standard.window);
    EXPECT_EQ(accessibility.copyAttributeOfEach(windows, Attribute::role)[3].error, AXError::invalidElement);
    EXPECT_EQ(accessibility.copyAttributes(foreign, {Attribute::role})[0].error, AXError::invalidElement);
}

// Collects destroyed notifications from the backend's event thread. Shared with the
// callbacks, which may outlive the test's own reference.
class DestroyedRecorder : public std::enable_shared_from_this<DestroyedRecorder> {
public:
    std::function<void(const Element&)> callback() {
        return [self = shared_from_this()](const Element& window) {
            std::lock_guard lock(self->mutex_);
            self->destroyed_.push_back(window);
        };
    }
    std::vector<Element> destroyed() {
        std::lock_guard lock(mutex_);
        return destroyed_;
    }

private:
    std::mutex mutex_;
    std::vector<Element> destroyed_;
};

// A withdrawn window keeps its X window, and its application may map it again.
TEST_F(AccessibilityTest, ClosingFiresTheDestroyedObserverOnceAndWithdrawingOrMinimisingDoesNot) {
    const Element closed = open("closed 100 120 400 300");
    const Element withdrawn = open("withdrawn 200 150 400 300");
    const Element minimised = open("minimised 300 200 400 300");
    const Element removed = open("removed 400 250 400 300");
    const Element last = open("last 500 300 400 300");
    const auto recorder = std::make_shared<DestroyedRecorder>();
    const auto lastRecorder = std::make_shared<DestroyedRecorder>();
    Accessibility& accessibility = desktop_->accessibility();
    for (const Element& window : {closed, withdrawn, minimised}) {
        ASSERT_NE(accessibility.observeDestroyed(window, recorder->callback()), 0u);
    }
    ASSERT_NE(accessibility.observeDestroyed(last, lastRecorder->callback()), 0u);
    const auto removedId = accessibility.observeDestroyed(removed, recorder->callback());
    ASSERT_NE(removedId, 0u);
    accessibility.removeObserver(removedId);

    command("minimise minimised");
    ASSERT_TRUE(eventually([&] { return ax_->boolean(minimised, Attribute::minimized) == true; }));
    command("withdraw withdrawn");
    ASSERT_TRUE(eventually([&] { return ax_->rejectReason(withdrawn) == "minimized"; }));
    command("close closed");
    ASSERT_TRUE(eventually([&] { return recorder->destroyed().size() == 1; }));
    command("close removed");
    const auto listed = [&](const Element& window) {
        const auto windows = ax_->elements(Element::application(client_.pid()), Attribute::windows);
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    };
    ASSERT_TRUE(eventually([&] { return !listed(removed); }));
    ASSERT_TRUE(eventually([&] { return desktop_->accessibility().windowNumber(removed) == std::nullopt; }));
    // The backend reads over one connection and hears events over another: only a later
    // window's reported end shows that the events about this one have all been handled.
    command("close last");
    ASSERT_TRUE(eventually([&] { return lastRecorder->destroyed().size() == 1; }));
    EXPECT_EQ(recorder->destroyed(), (std::vector<Element>{closed}));
}

TEST_F(AccessibilityTest, AWithdrawnWindowReadsAsMinimisedUntilShownAgainAndEndsWhenDestroyed) {
    const Element window = open("w 100 120 400 300");
    const Element last = open("last 500 300 400 300");
    const auto recorder = std::make_shared<DestroyedRecorder>();
    Accessibility& accessibility = desktop_->accessibility();
    ASSERT_NE(accessibility.observeDestroyed(window, recorder->callback()), 0u);
    ASSERT_NE(accessibility.observeDestroyed(last, recorder->callback()), 0u);

    command("withdraw w");
    ASSERT_TRUE(eventually([&] { return ax_->rejectReason(window) == "minimized"; }));
    EXPECT_EQ(ax_->string(window, Attribute::role), "AXWindow");
    // Alive to a liveness check; a change asked of it cannot be made now, which is not gone.
    EXPECT_EQ(accessibility.copyAttributeOfEach({window}, Attribute::role).at(0).error, AXError::success);
    EXPECT_EQ(accessibility.setAttribute(window, Attribute::position, Point{200, 200}), AXError::cannotComplete);
    EXPECT_EQ(accessibility.performAction(window, Action::raise), AXError::cannotComplete);

    command("show w");
    EXPECT_TRUE(eventually([&] { return ax_->rejectReason(window) == std::nullopt; }));
    EXPECT_EQ(accessibility.performAction(window, Action::raise), AXError::success);

    command("withdraw w");
    ASSERT_TRUE(eventually([&] { return ax_->rejectReason(window) == "minimized"; }));
    command("close w");
    ASSERT_TRUE(eventually([&] { return recorder->destroyed().size() == 1; }));
    EXPECT_EQ(ax_->string(window, Attribute::role), std::nullopt);
    // Every event about it came before the later window's end.
    command("close last");
    ASSERT_TRUE(eventually([&] { return recorder->destroyed().size() == 2; }));
    EXPECT_EQ(recorder->destroyed(), (std::vector<Element>{window, last}));
}

// At a launch, a window its application withdrew earlier is watched for the first time: found
// by its number as its own process's, it reads as minimised until shown and ends when destroyed.
TEST_F(AccessibilityTest, AWindowWithdrawnBeforeItIsWatchedIsFoundByItsNumberAndWatchedUntilDestroyed) {
    const Element window = open("w 100 120 400 300");
    const Element shown = open("shown 500 300 400 300");
    const Element minimised = open("minimised 300 200 400 300");
    Accessibility& accessibility = desktop_->accessibility();
    command("minimise minimised");
    ASSERT_TRUE(eventually([&] { return ax_->boolean(minimised, Attribute::minimized) == true; }));
    command("withdraw w");
    ASSERT_TRUE(eventually([&] { return accessibility.withdrawnWindow(window.pid, window.window) == window; }));
    EXPECT_EQ(accessibility.withdrawnWindow(window.pid + 1, window.window), std::nullopt) << "another process's";
    EXPECT_EQ(accessibility.withdrawnWindow(shown.pid, shown.window), std::nullopt) << "a managed window";
    EXPECT_EQ(accessibility.withdrawnWindow(minimised.pid, minimised.window), std::nullopt) << "an iconic window";

    const auto recorder = std::make_shared<DestroyedRecorder>();
    ASSERT_NE(accessibility.observeDestroyed(window, recorder->callback()), 0u);
    EXPECT_EQ(ax_->rejectReason(window), "minimized");
    command("show w");
    EXPECT_TRUE(eventually([&] { return ax_->rejectReason(window) == std::nullopt; }));
    EXPECT_EQ(accessibility.withdrawnWindow(window.pid, window.window), std::nullopt);
    command("close w");
    ASSERT_TRUE(eventually([&] { return recorder->destroyed().size() == 1; }));
    EXPECT_EQ(accessibility.withdrawnWindow(window.pid, window.window), std::nullopt);
}

TEST_F(AccessibilityTest, TrustMeansAnEwmhWindowManager) { EXPECT_TRUE(desktop_->accessibility().isTrusted()); }

}  // namespace
}  // namespace pivora

// Stacking under a window manager that lists no _NET_RESTACK_WINDOW (xfwm4), on X servers of
// the tests' own: a raised window comes to the front of its layer as soon as the manager has
// restacked, and the focus stays where it was, also after such a manager took over from one
// that lists it; our window is ordered below others; a lone client, for which xfwm4 writes no
// _NET_CLIENT_LIST_STACKING, is listed all the same.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "openbox_process.h"
#include "x11_desktop_fixture.h"
#include "xfwm4_desktop.h"

namespace pivora {
namespace {

// The test client's windows front first, of every layer.
class StackingTest : public X11DesktopTest {
protected:
    std::vector<std::int64_t> stacked() {
        std::vector<std::int64_t> numbers;
        for (const WindowInfo& info : desktop_->windowList()
                                          .copyWindowInfo(WindowListOption::onScreenOnly)
                                          .value_or(std::vector<WindowInfo>{})) {
            if (info.ownerPid == client_.pid() && info.number) numbers.push_back(*info.number);
        }
        return numbers;
    }
};

class Xfwm4StackingTest : private Xfwm4Desktop, public StackingTest {
protected:
    void SetUp() override {
        if (!Xfwm4Process::installed()) GTEST_SKIP() << "xfwm4 or dbus-launch is not installed";
        ASSERT_TRUE(managerStarted) << "xfwm4 did not start";
        StackingTest::SetUp();
    }
};

struct OpenboxDesktop {
    BareXServer server;
    ScopedEnvironment display{"DISPLAY", server.display()};
    TempFolder managerFolder;
    OpenboxProcess openbox;
    const bool openboxStarted = !server.display().empty() && openbox.start(server.display(), managerFolder.path());
};

class RaiseAfterTakeOverTest : private OpenboxDesktop, public StackingTest {
protected:
    void SetUp() override {
        if (!Xfwm4Process::installed()) GTEST_SKIP() << "xfwm4 or dbus-launch is not installed";
        ASSERT_TRUE(openboxStarted) << "openbox did not start";
        StackingTest::SetUp();
    }

    Xfwm4Process xfwm4_;
    bool takeOver() { return xfwm4_.start(server.display(), managerFolder.path(), true); }
};

TEST_F(Xfwm4StackingTest, BringsTheWindowToTheFrontOfItsLayerAndLeavesTheFocus) {
    const Element back = open("back 100 120 400 300");
    const Element middle = open("middle 150 140 400 300");
    const Element front = open("front 200 150 400 300");
    ASSERT_TRUE(eventually([&] { return activeWindow() == front; }));
    ASSERT_EQ(stacked(), (std::vector<std::int64_t>{front.window, middle.window, back.window}));
    Accessibility& accessibility = desktop_->accessibility();

    // A plain raise would focus the window here: the focus must stay on the front one.
    ASSERT_EQ(accessibility.performAction(back, Action::raise), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{back.window, front.window, middle.window}));
    EXPECT_EQ(activeWindow(), front);
    EXPECT_EQ(accessibility.performAction(back, Action::raise), AXError::success) << "on top already";

    // A window kept above stays above the raised one.
    ASSERT_TRUE(desktop_->ownWindows().setKeepAbove(front.window, true));
    ASSERT_TRUE(eventually([&] { return stacked().front() == front.window; }));
    ASSERT_EQ(accessibility.performAction(middle, Action::raise), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{front.window, middle.window, back.window}));
    EXPECT_EQ(activeWindow(), front);
}

// xfwm4 writes the stacking list only once it stacks a second client.
TEST_F(Xfwm4StackingTest, ALoneClientIsListedAndRaised) {
    const Element lone = open("lone 100 120 400 300");
    ASSERT_TRUE(eventually([&] { return stacked() == std::vector<std::int64_t>{lone.window}; }));
    EXPECT_EQ(desktop_->accessibility().performAction(lone, Action::raise), AXError::success);
}

// As the settings window goes behind a dragged window: kept above until then.
TEST_F(Xfwm4StackingTest, OurWindowOrderedBelowAnotherGoesJustBehindIt) {
    const Element back = open("back 100 120 400 300");
    const Element foreign = open("foreign 150 140 400 300");
    const Element ours = open("ours 200 150 400 300");
    ASSERT_TRUE(eventually([&] {
        return stacked() == std::vector<std::int64_t>{ours.window, foreign.window, back.window};
    }));
    OwnWindows& ownWindows = desktop_->ownWindows();
    ASSERT_TRUE(ownWindows.setKeepAbove(std::uint32_t(ours.window), true));
    ASSERT_TRUE(eventually([&] {
        const auto shown = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
        return shown && !shown->empty() && shown->front().number == ours.window &&
               shown->front().layer == WindowLayer::above;
    }));

    ASSERT_TRUE(ownWindows.setKeepAbove(std::uint32_t(ours.window), false));
    ASSERT_TRUE(ownWindows.orderBelow(std::uint32_t(ours.window), std::uint32_t(foreign.window)));
    EXPECT_TRUE(eventually([&] {
        return stacked() == std::vector<std::int64_t>{foreign.window, ours.window, back.window};
    }));

    ASSERT_TRUE(ownWindows.orderBelow(std::uint32_t(ours.window), std::nullopt));
    EXPECT_TRUE(eventually([&] {
        return stacked() == std::vector<std::int64_t>{foreign.window, back.window, ours.window};
    }));
}

// The road follows the manager's _NET_SUPPORTED: a restack sent to xfwm4 would wait out its
// deadline.
TEST_F(RaiseAfterTakeOverTest, AManagerWithoutRestackThatTookOverIsAskedItsOwnWay) {
    const Element back = open("back 100 120 400 300");
    const Element front = open("front 200 150 400 300");
    ASSERT_TRUE(takeOver()) << "xfwm4 did not take over";
    // Once xfwm4 manages the windows it can activate one.
    Accessibility& accessibility = desktop_->accessibility();
    ASSERT_TRUE(
        eventually([&] { return accessibility.setAttribute(front, Attribute::focused, true) == AXError::success; }));

    ASSERT_EQ(accessibility.performAction(back, Action::raise), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{back.window, front.window}));
    EXPECT_EQ(activeWindow(), front);
}

}  // namespace
}  // namespace pivora

// Raising under a window manager that lists no _NET_RESTACK_WINDOW (xfwm4), on X servers of
// the tests' own: the window comes to the front of its layer as soon as the manager has
// restacked, and the focus stays where it was; also after such a manager took over from one
// that lists it.
#include <gtest/gtest.h>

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

class RaiseWithoutRestackTest : private Xfwm4Desktop, public StackingTest {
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

TEST_F(RaiseWithoutRestackTest, BringsTheWindowToTheFrontOfItsLayerAndLeavesTheFocus) {
    const Element back = open("back 100 120 400 300");
    const Element middle = open("middle 150 140 400 300");
    const Element front = open("front 200 150 400 300");
    ASSERT_TRUE(eventually([&] { return activeWindow() == front; }));
    ASSERT_EQ(stacked(), (std::vector<std::int64_t>{front.window, middle.window, back.window}));
    Accessibility& accessibility = desktop_->accessibility();

    // A plain raise would focus the window here: the focus must stay on the front one.
    ASSERT_EQ(accessibility.performAction(back, "AXRaise"), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{back.window, front.window, middle.window}));
    EXPECT_EQ(activeWindow(), front);
    EXPECT_EQ(accessibility.performAction(back, "AXRaise"), AXError::success) << "on top already";

    // A window kept above stays above the raised one.
    ASSERT_TRUE(desktop_->ownWindows().setKeepAbove(front.window, true));
    ASSERT_TRUE(eventually([&] { return stacked().front() == front.window; }));
    ASSERT_EQ(accessibility.performAction(middle, "AXRaise"), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{front.window, middle.window, back.window}));
    EXPECT_EQ(activeWindow(), front);
}

// The road follows the manager's _NET_SUPPORTED: a restack sent to xfwm4 would wait out its
// deadline.
TEST_F(RaiseAfterTakeOverTest, AManagerWithoutRestackThatTookOverIsAskedItsOwnWay) {
    const Element back = open("back 100 120 400 300");
    const Element front = open("front 200 150 400 300");
    ASSERT_TRUE(takeOver()) << "xfwm4 did not take over";
    // Once xfwm4 manages the windows it can activate one.
    Accessibility& accessibility = desktop_->accessibility();
    ASSERT_TRUE(eventually([&] { return accessibility.setAttribute(front, "AXFocused", true) == AXError::success; }));

    ASSERT_EQ(accessibility.performAction(back, "AXRaise"), AXError::success);
    EXPECT_EQ(stacked(), (std::vector<std::int64_t>{back.window, front.window}));
    EXPECT_EQ(activeWindow(), front);
}

}  // namespace
}  // namespace pivora

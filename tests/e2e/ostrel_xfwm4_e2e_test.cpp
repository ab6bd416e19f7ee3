// The real program under xfwm4, which neither lists nor honours _NET_RESTACK_WINDOW, on an X
// server of the test's own: a switch raises its target at once, without the activation
// fallback, and the keyboard focus stays in the slot the user works in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "support/test_client_process.h"
#include "xfwm4_desktop.h"

namespace pivora {
namespace {

class OstrelXfwm4E2ETest : private Xfwm4Desktop, public OstrelE2ETest {
protected:
    void SetUp() override {
        if (!Xfwm4Process::installed()) GTEST_SKIP() << "xfwm4 or dbus-launch is not installed";
        ASSERT_TRUE(managerStarted) << "xfwm4 did not start";
        OstrelE2ETest::SetUp();
    }
};

TEST_F(OstrelXfwm4E2ETest, ASwitchRaisesTheTargetWithoutActivatingItAndTheFocusStays) {
    const Child ostrel = launch();
    std::vector<Element> left;
    for (const char* name : {"Alpha", "Beta"})
        left.push_back(
            openAndRegister(std::string(name) + " 100 100 400 300 title " + name, Side::left, left.size() + 1));
    // The user works in a window of another application, which the target's activation
    // would take the focus from.
    TestClientProcess other;
    const Element right = openActive(other, "delta 500 300 400 300 title Delta");
    press("ctrl+alt+2");
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via hotkey: "));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(activeWindow(), right);

    // A key typed right after the shortcut, while the switch runs, reaches the window the
    // user works in.
    for (const std::size_t shown : {0, 1}) {
        const std::size_t results = startingWith(messages(), "RESULT #").size();
        press("ctrl+alt+3");
        press("a");
        EXPECT_TRUE(eventually([&] { return inFront(left[shown], left[1 - shown]); })) << readFile(logFile());
        EXPECT_EQ(activeWindow(), right) << "the switch took the focus";
        EXPECT_TRUE(eventually([&] { return other.send("keys delta 38") == "ok " + std::to_string(shown + 1); }));
        EXPECT_TRUE(eventually([&] { return startingWith(messages(), "RESULT #").size() == results + 1; }));
    }

    const std::vector<std::string> steps = startingWith(messages(), "  steps: ");
    ASSERT_EQ(steps.size(), 2u) << readFile(logFile());
    for (const std::string& line : steps) {
        EXPECT_TRUE(
            line.starts_with("  steps: target AXRaise (no activation)=0 → on top without activation → "
                             "working focus kept ["))
            << line;
    }
    for (const std::string& result : startingWith(messages(), "RESULT #")) {
        EXPECT_NE(result.find(": PASS"), std::string::npos) << result;
    }
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

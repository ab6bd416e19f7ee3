// The guide with the real program on an X server of the test's own: started before any
// window manager, it shows the guide; once openbox runs there, the guide closes by itself and
// the event tap starts.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "ostrel_fixture.h"
#include "support/bare_x_server.h"

namespace pivora {
namespace {

class OstrelGuideE2ETest : public OstrelE2ETest {
protected:
    // Whether a mapped window on `display` has the guide's title.
    static bool guideShown(const std::string& display) {
        const std::string command =
            "DISPLAY=" + display + " xdotool search --onlyvisible --name 'のアクセシビリティ許可$' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(OstrelGuideE2ETest, ShowsUntilAWindowManagerRunsThenTheEventTapStarts) {
    const BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    start(stateFolder_ / "ostrel.out", {{"DISPLAY", server.display()}});
    ASSERT_TRUE(eventually([&] { return guideShown(server.display()); })) << readFile(logFile());
    EXPECT_TRUE(startingWith(messages(), "EVENT TAP: ").empty()) << "no tap without a window manager";

    Child manager;
    ASSERT_EQ(
        spawnProgram("/usr/bin/openbox", {{"DISPLAY", server.display()}, {"XDG_CONFIG_HOME", configHome().string()}},
                     stateFolder_ / "openbox.log", manager),
        0);
    EXPECT_TRUE(eventuallyLogged("EVENT TAP: STARTED"));
    EXPECT_TRUE(eventually([&] { return !guideShown(server.display()); })) << "the guide is still open";
    ::kill(manager.pid, SIGTERM);
    waitForExit(manager, effectDeadline);
}

}  // namespace
}  // namespace pivora

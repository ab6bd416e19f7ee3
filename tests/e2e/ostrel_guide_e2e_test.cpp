// The guide with the real program on an X server of the test's own: started before any
// window manager, it shows the guide; once openbox runs there, the guide closes by itself and
// the event tap starts. At a later login, with the guide shown once already, the manager's
// arrival alone starts the tap and the shortcuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/accessibility_guide.h"
#include "openbox_process.h"
#include "ostrel_fixture.h"
#include "pointer_driver.h"
#include "support/bare_x_server.h"
#include "support/scoped_environment.h"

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

    // The active window on $DISPLAY, as xdotool reads it.
    static std::optional<std::uint32_t> activeWindowNumber() {
        const std::unique_ptr<FILE, decltype(&pclose)> output(popen("xdotool getactivewindow 2>/dev/null", "r"),
                                                              &pclose);
        unsigned long number = 0;
        if (!output || std::fscanf(output.get(), "%lu", &number) != 1) return std::nullopt;
        return static_cast<std::uint32_t>(number);
    }

    // Openbox on `server`, once its start-up is over: a window mapped before that (its check
    // window is up by then) stays unmanaged until some later event reaches openbox.
    void startWindowManager(const BareXServer& server) {
        ASSERT_TRUE(manager_.start(server.display(), stateFolder_)) << "openbox did not start";
    }

private:
    OpenboxProcess manager_;
};

TEST_F(OstrelGuideE2ETest, ShowsUntilAWindowManagerRunsThenTheEventTapStarts) {
    const BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    start(stateFolder_ / "ostrel.out", {{"DISPLAY", server.display()}});
    ASSERT_TRUE(eventually([&] { return guideShown(server.display()); })) << readFile(logFile());
    EXPECT_TRUE(startingWith(messages(), "EVENT TAP: ").empty()) << "no tap without a window manager";

    ASSERT_NO_FATAL_FAILURE(startWindowManager(server));
    EXPECT_TRUE(eventuallyLogged("EVENT TAP: STARTED"));
    EXPECT_TRUE(eventually([&] { return !guideShown(server.display()); })) << "the guide is still open";
}

TEST_F(OstrelGuideE2ETest, AtALaterLoginTheWindowManagersArrivalStartsTheTapAndTheShortcuts) {
    nlohmann::json defaults = nlohmann::json::parse(std::ifstream(defaultsFile()));
    defaults[AccessibilityGuide::shownKey] = true;
    defaults["mouseMode"] = "option";
    std::ofstream(defaultsFile()) << defaults.dump();
    const BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const Child ostrel = start(stateFolder_ / "ostrel.out", {{"DISPLAY", server.display()}});
    ASSERT_TRUE(eventuallyLogged("LAUNCH PivoraPoC "));
    EXPECT_FALSE(guideShown(server.display()));
    EXPECT_TRUE(startingWith(messages(), "EVENT TAP: ").empty()) << "no tap without a window manager";

    ASSERT_NO_FATAL_FAILURE(startWindowManager(server));
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=option"));

    // The shortcuts register two windows into the left slot and, the one worked in, a third
    // into the right; the wheel with the trigger held over the left slot shows its other one.
    const ScopedEnvironment onServer("DISPLAY", server.display());
    TestClientProcess client;
    struct Registration {
        std::string window, keys, slot;
    };
    for (const Registration& each : {Registration{"Alpha", "ctrl+alt+1", "Left"},
                                     {"Beta", "ctrl+alt+1", "Left"},
                                     {"Delta", "ctrl+alt+2", "Right"}}) {
        const std::string answer = client.send("open " + each.window + " 100 100 400 300 title " + each.window);
        const std::optional<std::uint32_t> window = TestClientProcess::windowOf(answer);
        ASSERT_TRUE(window) << each.window << ": " << answer;
        ASSERT_TRUE(eventually([&] { return activeWindowNumber() == window; })) << each.window << " is not active";
        const std::string registered = "REGISTER " + each.slot + " [";
        const std::size_t before = startingWith(messages(), registered).size();
        press(each.keys);
        ASSERT_TRUE(eventuallyLogged(registered + std::to_string(before + 1) + "] via hotkey: "));
    }
    PointerDriver driver;
    ASSERT_TRUE(driver.connected());
    // Inside the left half of Xvfb's 1280 × 1024 screen.
    driver.moveTo(320, 512);
    driver.pressKey(PointerDriver::altKey);
    driver.click(5);
    driver.releaseKey(PointerDriver::altKey);
    EXPECT_TRUE(eventuallyLogged("WHEEL RECEIVED: SWITCH_LEFT"));
    ASSERT_TRUE(eventuallyLogged("RESULT #"));
    const std::vector<std::string> results = startingWith(messages(), "RESULT #");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results.front().find(": PASS"), std::string::npos) << results.front();
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

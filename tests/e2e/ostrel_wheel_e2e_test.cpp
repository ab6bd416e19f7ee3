// The mouse wheel in the real program on the virtual desktop: the trigger modifier held
// over a slot shows its next window without scrolling the window under the pointer, the
// plain wheel scrolls as usual, and the display trigger steps the keyboard-target display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrel_fixture.h"
#include "pointer_driver.h"

namespace pivora {
namespace {

class OstrelWheelE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(driver.connected());
    }

    // The wheel modes as the settings store keeps them.
    void chooseModes(const std::string& mouse, const std::string& monitor) {
        nlohmann::json defaults = nlohmann::json::parse(std::ifstream(defaultsFile()));
        defaults["mouseMode"] = mouse;
        defaults["monitorSwitchMode"] = monitor;
        std::ofstream(defaultsFile()) << defaults.dump();
    }

    int presses(const std::string& window, int button) {
        const std::string answer = client_.send("presses " + window + " " + std::to_string(button));
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    std::size_t count(const std::string& prefix) {
        return std::ranges::count_if(messages(), [&](const std::string& m) { return m.starts_with(prefix); });
    }

    PointerDriver driver;
};

TEST_F(OstrelWheelE2ETest, TheTriggerModifierOverASlotShowsItsNextWindowAndNothingScrolls) {
    chooseModes("option", "rightButton");
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=option monitor switch=rightButton"));

    const std::vector<std::string> names{"Alpha", "Beta", "Gamma"};
    std::vector<Element> left;
    for (const std::string& name : names) {
        left.push_back(openActive(name + " 100 100 400 300 title " + name));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(left.size()) + "] via hotkey: "));
    }
    const Element right = openActive("Delta 1100 300 400 300 title Delta");
    press("ctrl+alt+2");
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via hotkey: "));
    ASSERT_TRUE(eventually([&] { return frameOf(left[0]) && frameOf(left[0]) == frameOf(left[2]); }));
    const Rect slot = *frameOf(left[0]);
    driver.moveTo(int(slot.center().x), int(slot.center().y));

    // Each step down shows the next window, as the shortcut does; each is given the time to
    // verify itself before the next.
    driver.pressKey(PointerDriver::altKey);
    for (const std::size_t shown : {0, 1, 2}) {
        const std::size_t results = count("RESULT #");
        driver.click(5);
        EXPECT_TRUE(eventually([&] {
            return inFront(left[shown], left[(shown + 1) % 3]) && inFront(left[shown], left[(shown + 2) % 3]);
        })) << "step "
            << shown;
        EXPECT_TRUE(eventually([&] { return count("RESULT #") == results + 1; })) << readFile(logFile());
        EXPECT_EQ(activeWindow(), right) << "a wheel switch took the focus";
    }
    driver.releaseKey(PointerDriver::altKey);

    // Without the trigger the window under the pointer scrolls; once that step is in, the
    // swallowed ones would have been too.
    driver.click(5);
    ASSERT_TRUE(eventually([&] { return presses("Gamma", 5) == 1; }));
    EXPECT_EQ(presses("Alpha", 5) + presses("Beta", 5), 0);

    const std::vector<std::string> logged = messages();
    EXPECT_EQ(std::ranges::count(logged, "WHEEL RECEIVED: SWITCH_LEFT"), 3);
    for (const std::string& message : logged) {
        if (message.starts_with("RESULT #")) {
            EXPECT_NE(message.find(": PASS"), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelWheelE2ETest, TheRightButtonAndTheWheelStepTheKeyboardTargetDisplay) {
    // For two monitors the output must belong to one of them.
    ASSERT_EQ(std::system("xrandr --setmonitor left 960/254x1080/286+0+0 screen >/dev/null && "
                          "xrandr --setmonitor right 960/254x1080/286+960+0 none >/dev/null"),
              0);
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton"));

    driver.moveTo(1500, 500);
    driver.press(3);
    driver.click(5);
    EXPECT_TRUE(eventuallyLogged("KEYBOARD TARGET: WHEEL next → "));
    driver.release(3);
    // A new gesture: back again once the rate limit lets a step through (each try paced by
    // reading the log; the steps it holds back are swallowed).
    driver.press(3);
    EXPECT_TRUE(eventually([&] {
        driver.click(4);
        return count("KEYBOARD TARGET: WHEEL prev → ") == 1;
    }));
    driver.release(3);
    EXPECT_EQ(count("KEYBOARD TARGET: WHEEL "), 2u);
    EXPECT_TRUE(alive(ostrel));

    ASSERT_EQ(std::system("{ xrandr --delmonitor left; xrandr --delmonitor right; } >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace pivora

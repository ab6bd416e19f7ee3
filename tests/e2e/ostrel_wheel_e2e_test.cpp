// The mouse wheel in the real program on the virtual desktop: the trigger modifier or the
// left button held over a slot shows its next window (the modifier without scrolling the
// window under the pointer), the plain wheel scrolls as usual, the display trigger steps the
// keyboard-target display, and a left-handed button map swaps the two buttons' roles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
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

    void TearDown() override {
        EXPECT_TRUE(driver.setButtonMap({}));
        OstrelE2ETest::TearDown();
    }

    // Alpha, Beta and Gamma registered into the left slot, Delta into the right one; the
    // pointer then rests on the left slot. The left windows, Gamma in front.
    std::vector<Element> registerTheLeftSlot() {
        std::vector<Element> left;
        for (const std::string name : {"Alpha", "Beta", "Gamma"})
            left.push_back(openAndRegister(name + " 100 100 400 300 title " + name, Side::left, left.size() + 1));
        right_ = openAndRegister("Delta 1100 300 400 300 title Delta", Side::right, 1);
        EXPECT_TRUE(eventually([&] { return frameOf(left[0]) && frameOf(left[0]) == frameOf(left[2]); }));
        if (const std::optional<Rect> slot = frameOf(left[0])) {
            driver.moveTo(int(slot->center().x), int(slot->center().y));
        }
        return left;
    }

    // With the trigger held over the left slot: each step down shows the next window, as the
    // shortcut does, given the time to verify itself before the next; `afterEachStep` then.
    void stepThroughTheLeftSlot(const std::vector<Element>& left, const std::function<void()>& afterEachStep = {}) {
        for (const std::size_t shown : {0, 1, 2}) {
            const std::size_t results = count("RESULT #");
            driver.click(5);
            EXPECT_TRUE(eventually([&] {
                return inFront(left[shown], left[(shown + 1) % 3]) && inFront(left[shown], left[(shown + 2) % 3]);
            })) << "step "
                << shown << "\n"
                << readFile(logFile());
            EXPECT_TRUE(eventually([&] { return count("RESULT #") == results + 1; })) << readFile(logFile());
            const std::vector<std::string> verified = startingWith(messages(), "RESULT #");
            if (!verified.empty()) {
                EXPECT_NE(verified.back().find(": PASS"), std::string::npos) << verified.back();
            }
            if (afterEachStep) afterEachStep();
        }
        EXPECT_EQ(count("WHEEL RECEIVED: SWITCH_LEFT"), 3u);
    }

    PointerDriver driver;
    Element right_;
};

TEST_F(OstrelWheelE2ETest, TheTriggerModifierOverASlotShowsItsNextWindowAndNothingScrolls) {
    chooseModes("option", "rightButton");
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=option monitor switch=rightButton"));

    const std::vector<Element> left = registerTheLeftSlot();
    ASSERT_FALSE(HasFailure());

    driver.pressKey(PointerDriver::altKey);
    stepThroughTheLeftSlot(left, [&] { EXPECT_EQ(activeWindow(), right_) << "a wheel switch took the focus"; });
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

// The default trigger: the window that took the press scrolls as well (X gives it the wheel),
// but the slot shows its next window at each step all the same.
TEST_F(OstrelWheelE2ETest, TheLeftButtonHeldOverASlotShowsItsNextWindow) {
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton"));
    const std::vector<Element> left = registerTheLeftSlot();
    ASSERT_FALSE(HasFailure());
    driver.press(1);
    stepThroughTheLeftSlot(left);
    driver.release(1);
    EXPECT_EQ(count("KEYBOARD TARGET: "), 0u);
    EXPECT_TRUE(alive(ostrel));
}

// Left-handed, the right-hand button is the primary one: it holds the slot trigger, and the
// left-hand one the display trigger. Mapped while the program runs, as a desktop's setting
// changes it.
TEST_F(OstrelWheelE2ETest, WithALeftHandedButtonMapTheButtonsSwapTheirTriggers) {
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton"));
    const std::vector<Element> left = registerTheLeftSlot();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(driver.setButtonMap({3, 2, 1}));

    driver.press(3);
    stepThroughTheLeftSlot(left);
    driver.release(3);
    EXPECT_EQ(count("KEYBOARD TARGET: "), 0u);

    driver.press(1);
    driver.click(5);
    EXPECT_TRUE(eventuallyLogged("KEYBOARD TARGET: WHEEL next → "));
    driver.release(1);
    EXPECT_EQ(count("WHEEL RECEIVED: "), 3u) << "the left-hand button switched the slot";
    EXPECT_TRUE(alive(ostrel));
}

// The step moves the shortcuts to the other display: the register shortcut then places the
// focused window in that display's left slot, and the step back returns them.
TEST_F(OstrelWheelE2ETest, TheRightButtonAndTheWheelStepTheKeyboardTargetDisplay) {
    splitIntoTwoDisplays();
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED mouse switch=leftButton monitor switch=rightButton"));
    const auto registeredOnTheLeftOf = [&](const std::string& name, int displayLeft) {
        const Element window = openActive(name + " 700 300 400 300 title " + name);
        const std::size_t before = count("REGISTER ");
        press("ctrl+alt+1");
        EXPECT_TRUE(eventually([&] { return count("REGISTER ") > before; })) << readFile(logFile());
        EXPECT_TRUE(eventually([&] {
            const std::optional<Rect> frame = frameOf(window);
            return frame && frame->x == displayLeft;
        })) << name
            << " is not in the left slot of the display at x=" << displayLeft << "\n"
            << readFile(logFile());
    };

    // The shortcuts are grabbed again for the new target; a press before that would be lost.
    const auto registrations = [&] { return count("HOTKEY REGISTRATION: REGISTER_LEFT REGISTERED"); };
    const std::size_t atLaunch = registrations();

    driver.moveTo(1500, 500);
    driver.press(3);
    driver.click(5);
    EXPECT_TRUE(eventuallyLogged("KEYBOARD TARGET: WHEEL next → "));
    driver.release(3);
    EXPECT_EQ(startingWith(messages(), "KEYBOARD TARGET: WHEEL "),
              std::vector<std::string>{"KEYBOARD TARGET: WHEEL next → right"});
    ASSERT_TRUE(eventually([&] { return registrations() > atLaunch; })) << readFile(logFile());
    registeredOnTheLeftOf("Beside", 960);

    // A new gesture: back again once the rate limit lets a step through (each try paced by
    // reading the log; the steps it holds back are swallowed).
    const std::size_t beforeBack = registrations();
    driver.moveTo(1500, 500);
    driver.press(3);
    EXPECT_TRUE(eventually([&] {
        driver.click(4);
        return count("KEYBOARD TARGET: WHEEL prev → ") == 1;
    }));
    driver.release(3);
    // The left display goes by the name the user gave it, not its output's.
    EXPECT_EQ(startingWith(messages(), "KEYBOARD TARGET: WHEEL "),
              (std::vector<std::string>{"KEYBOARD TARGET: WHEEL next → right", "KEYBOARD TARGET: WHEEL prev → left"}));
    ASSERT_TRUE(eventually([&] { return registrations() > beforeBack; })) << readFile(logFile());
    registeredOnTheLeftOf("Home", 0);
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

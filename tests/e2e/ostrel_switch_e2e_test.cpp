// The real program switching slots that hold what real applications show: a window that
// cannot grow to its slot among full-sized ones, and a full-screen window the user works in,
// in front of every slot: one of no slot, and one of the slot switched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ostrel_fixture.h"

namespace pivora {
namespace {

class OstrelSwitchE2ETest : public OstrelE2ETest {
protected:
    // The front one of `windows` in the stacking order.
    std::optional<std::int64_t> frontOf(const std::vector<Element>& windows) const {
        for (const CGWin& each : clientWindows()) {
            for (const Element& window : windows) {
                if (each.number == window.window) return each.number;
            }
        }
        return std::nullopt;
    }
};

TEST_F(OstrelSwitchE2ETest, ASlotWithAWindowSmallerThanItCyclesThroughAllItsWindows) {
    const Child ostrel = launch();
    std::vector<Element> left;
    for (const char* window : {"Plain 100 100 400 300 title Plain", "Small 100 100 300 200 max 400x300 title Small",
                               "Other 100 100 400 300 title Other"}) {
        left.push_back(openAndRegister(window, Side::left, left.size() + 1));
    }
    const Element right = openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    const Rect slot = *frameOf(left[0]);
    const std::optional<Rect> small = frameOf(left[1]);
    ASSERT_TRUE(small);
    // icewm gives the window the whole slot, its maximum size notwithstanding.
    if (small->contains(slot.center())) GTEST_SKIP() << "the window manager let the window fill its slot";

    // From Other, in front since its registration, twice round the slot.
    for (int press = 0; press < 6; ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        const std::string result = switchLeft();
        EXPECT_NE(result.find(": PASS"), std::string::npos) << result;
        EXPECT_EQ(frontOf(left), left[press % 3].window);
    }
    EXPECT_EQ(activeWindow(), right) << "the focus stays where the user works";
    EXPECT_TRUE(alive(ostrel));
    if (HasFailure()) std::fprintf(stderr, "%s\n", readFile(logFile()).c_str());
}

TEST_F(OstrelSwitchE2ETest, AFullScreenWindowInFrontIsPassedOverWithoutWaiting) {
    const Child ostrel = launch();
    const std::vector<Element> left = {openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1),
                                       openAndRegister("Beta 100 100 400 300 title Beta", Side::left, 2)};
    openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    const Element video = openActive("Video 200 200 400 300 title Video");
    command("fullscreen Video");
    // The state is written before the frame grows to the display.
    const Rect slot = *frameOf(left[0]);
    ASSERT_TRUE(eventually([&] {
        const std::optional<Rect> frame = frameOf(video);
        return ax_->boolean(video, Attribute::fullScreen) == true && frame && frame->contains(slot.center());
    }));
    const std::size_t before = messages().size();

    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        const std::string result = switchLeft();
        EXPECT_NE(result.find(": PASS"), std::string::npos) << result;
        EXPECT_EQ(frontOf(left), left[press].window);
        // Most managers keep it in front while it has the focus, Mutter lets a raise pass it:
        // the result tells which.
        EXPECT_EQ(result.find("target_on_top=beneath full screen ") != std::string::npos, inFront(video, left[press]))
            << result;
    }
    EXPECT_EQ(activeWindow(), video) << "the user still works in the full-screen window";
    const std::vector<std::string> lines = withoutFirst(messages(), before);
    EXPECT_FALSE(startingWith(lines, "  full screen in front: ").empty());
    // Decided by the layer rules: no step waits out the window manager's deadline.
    for (const std::string& line : startingWith(lines, "  steps: ")) {
        EXPECT_EQ(line.find("-25204"), std::string::npos) << line;
        EXPECT_EQ(line.find("fallback"), std::string::npos) << line;
    }
    EXPECT_TRUE(alive(ostrel));
    if (HasFailure()) std::fprintf(stderr, "%s\n", readFile(logFile()).c_str());
}

TEST_F(OstrelSwitchE2ETest, ASwitchUnderTheSlotsOwnFullScreenWindowBringsTheChosenOneInFront) {
    const Child ostrel = launch();
    std::vector<Element> left;
    for (const char* window : {"Alpha 100 100 400 300 title Alpha", "Beta 100 100 400 300 title Beta",
                               "Gamma 100 100 400 300 title Gamma"}) {
        left.push_back(openAndRegister(window, Side::left, left.size() + 1));
    }
    const Element right = openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    // Each placement checked first: a recheck still to come would realign the window full
    // screen meanwhile (its worker is late on a loaded machine).
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::string> placed = startingWith(messages(), "PLACEMENT ");
        return std::ranges::count_if(
                   placed, [](const std::string& line) { return line.find(": OK") != std::string::npos; }) == 4;
    })) << readFile(logFile());
    // The user works in the slot's front window, full screen.
    const Rect slot = *frameOf(left[0]);
    focus(left[2]);
    command("fullscreen Gamma");
    ASSERT_TRUE(eventually([&] {
        const std::optional<Rect> frame = frameOf(left[2]);
        return ax_->boolean(left[2], Attribute::fullScreen) == true && frame && frame->contains(slot.center());
    }));

    // Gamma, full screen, is passed over: Alpha, then Beta.
    for (const std::size_t chosen : {0, 1}) {
        SCOPED_TRACE("to window " + std::to_string(chosen + 1));
        const std::string result = switchLeft();
        EXPECT_NE(result.find(": PASS"), std::string::npos) << result;
        EXPECT_NE(result.find("target_on_top=true"), std::string::npos) << result;
        EXPECT_EQ(frontOf({left[0], left[1], left[2], right}), left[chosen].window)
            << "not in front of the full-screen window";
        EXPECT_EQ(activeWindow(), left[chosen]);
    }
    EXPECT_TRUE(alive(ostrel));
    if (HasFailure()) std::fprintf(stderr, "%s\n", readFile(logFile()).c_str());
}

}  // namespace
}  // namespace pivora

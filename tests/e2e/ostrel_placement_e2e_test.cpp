// The real program placing windows that cannot take a slot's frame exactly, registered by
// the shortcut as a user would: a terminal sized in character cells that the slot holds no
// whole number of, and a window maximised before it was registered.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ostrel_fixture.h"

namespace pivora {
namespace {

TEST_F(OstrelE2ETest, WindowsInCellsAndMaximisedOnesArePlacedOnceAndSwitchedWithoutWaiting) {
    const Child ostrel = launch();
    std::vector<Element> left;
    for (const char* window : {"Term 100 100 400 300 base 4x4 inc 7x17 min 11x21 title Term",
                               "Big 100 100 400 300 maximised title Big", "Plain 100 100 400 300 title Plain"}) {
        left.push_back(openAndRegister(window, Side::left, left.size() + 1));
    }
    const Element right = openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    const auto placements = [&] { return startingWith(messages(), "PLACEMENT "); };
    ASSERT_TRUE(eventually([&] { return placements().size() == 4; })) << readFile(logFile());

    // Each is as near its slot as it can come at the first try, with nothing to warn of.
    for (const std::string& line : placements()) EXPECT_NE(line.find(": OK ("), std::string::npos) << line;
    const Rect slot = *frameOf(left[2]);
    const Rect term = *frameOf(left[0]);
    EXPECT_EQ(term.origin(), slot.origin());
    // Short of the slot by less than a cell where the manager keeps to whole cells; xfwm4
    // gives the size asked.
    EXPECT_GT(term.width, slot.width - 7);
    EXPECT_GT(term.height, slot.height - 17);
    EXPECT_EQ(frameOf(left[1]), slot) << "the maximised window was not taken out of the state";

    // The user works in the right slot and shows each left window in turn: none is placed
    // again and no step waits out the half second a window manager is given to answer.
    const auto resultLines = [&] { return startingWith(messages(), "RESULT #").size(); };
    for (int shown = 0; shown < 3; ++shown) {
        const auto results = resultLines();
        ASSERT_NO_FATAL_FAILURE(press("ctrl+alt+3"));
        EXPECT_TRUE(eventually([&] { return resultLines() == results + 1; })) << readFile(logFile());
    }
    EXPECT_EQ(activeWindow(), right);
    const std::vector<std::string> logged = messages();
    const std::vector<std::string> steps = startingWith(logged, "  steps: ");
    ASSERT_EQ(steps.size(), 3u);
    for (const std::string& line : steps) {
        EXPECT_EQ(line.find("realign"), std::string::npos) << line;
        // No answer was waited out: nothing timed out.
        EXPECT_EQ(line.find("-25204"), std::string::npos) << line;
    }
    // A window manager the busy machine holds up past the half second lets the registration
    // read the frame before its answer: that line may warn, as long as the recheck finds the
    // window placed (above).
    bool answerLate = false;
    for (const std::string& message : logged) {
        if (message.starts_with("  frame ")) answerLate = message.find("AXSize=-25204") != std::string::npos;
        if (!(answerLate && message.starts_with("REGISTER "))) {
            EXPECT_EQ(message.find("⚠"), std::string::npos) << message;
        }
        if (message.starts_with("RESULT #")) {
            EXPECT_NE(message.find(": PASS"), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(alive(ostrel));
    if (HasFailure()) std::fprintf(stderr, "%s\n", readFile(logFile()).c_str());
}

// A window that claims a shadow margin larger than itself: the claim is not its frame, the
// window is placed as a plain one is, and the log says so once.
TEST_F(OstrelE2ETest, FrameExtentsAWindowCannotHaveAreNotItsFrame) {
    const Child ostrel = launch();
    const Element plain = openAndRegister("Plain 100 100 400 300 title Plain", Side::left, 1);
    const Element hostile =
        openAndRegister("Hostile 120 120 400 300 shadow 600,600,400,400 title Hostile", Side::left, 2);
    openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    const auto placements = [&] { return startingWith(messages(), "PLACEMENT "); };
    ASSERT_TRUE(eventually([&] { return placements().size() == 3; })) << readFile(logFile());
    for (const std::string& line : placements()) EXPECT_NE(line.find(": OK ("), std::string::npos) << line;
    EXPECT_EQ(frameOf(hostile), frameOf(plain)) << "not on the slot as the plain window is";
    press("ctrl+alt+3");
    EXPECT_TRUE(eventuallyLogged("RESULT #"));
    // A manager that takes the claim for the window's own frame (Mutter) grows the window
    // until the claim fits in it, and then it is one the window can have.
    const std::string width =
        "xdotool getwindowgeometry --shell " + std::to_string(hostile.window) + " | sed -n 's/^WIDTH=//p'";
    const std::unique_ptr<FILE, decltype(&pclose)> output(popen(width.c_str(), "r"), &pclose);
    int clientWidth = 0;
    ASSERT_TRUE(output && std::fscanf(output.get(), "%d", &clientWidth) == 1);
    const std::size_t told = startingWith(messages(), "FRAME EXTENTS: CG#" + std::to_string(hostile.window) +
                                                          " _GTK_FRAME_EXTENTS 600,600,400,400 on a ")
                                 .size();
    EXPECT_EQ(told, clientWidth > 1200 ? 0u : 1u) << "the X window is " << clientWidth << " wide\n"
                                                  << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora

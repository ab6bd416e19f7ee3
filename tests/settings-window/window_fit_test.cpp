// Where the settings window's frame goes inside the visible frame of its display.
#include "settings-window/window_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace pivora {
namespace {

TEST(WindowFitTest, TheFrameMovesAndShrinksIntoTheVisibleFrameItOverlapsMost) {
    // Two displays side by side, each under a 24-high panel at the top.
    const std::vector<Rect> visible{{0, 24, 960, 1056}, {960, 24, 960, 1056}};
    const Rect main = visible[0];
    const Size minimum{562, 345};
    struct Case {
        const char* name;
        Rect frame;
        Rect fitted;
    };
    const Case cases[] = {
        {"inside already", {100, 100, 682, 600}, {100, 100, 682, 600}},
        {"under the panel", {100, 0, 682, 600}, {100, 24, 682, 600}},
        {"past the bottom", {100, 700, 682, 600}, {100, 480, 682, 600}},
        {"taller than the visible frame", {100, 200, 682, 1095}, {100, 24, 682, 1056}},
        {"mostly on the second display, past its edge", {1300, 100, 682, 600}, {1238, 100, 682, 600}},
        {"on no display", {-3000, 100, 682, 600}, {0, 100, 682, 600}},
        {"wider than the display, lower than its minimum", {-900, 100, 2000, 200}, {0, 100, 960, 345}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitInsideVisibleFrame(c.frame, visible, main, minimum), c.fitted);
    }
    // A visible frame smaller than the minimum: the top-left corner stays in view.
    EXPECT_EQ(fitInsideVisibleFrame({100, 100, 682, 600}, {{0, 24, 400, 300}}, main, minimum), (Rect{0, 24, 562, 345}));
}

}  // namespace
}  // namespace pivora

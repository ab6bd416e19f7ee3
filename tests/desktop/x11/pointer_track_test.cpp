// Following the pointer from raw moves: steps kept inside the screen as the server keeps the
// pointer, positions taken as they are, and XTEST's moves read against the server's answer.
#include "desktop/x11/input/pointer_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pivora {
namespace {

using Kind = PointerMove::Kind;
constexpr double none = std::numeric_limits<double>::quiet_NaN();

PointerMove step(double x, double y) { return {Kind::step, {x, y}}; }
PointerMove position(double x, double y) { return {Kind::position, {x, y}}; }
PointerMove either(double x, double y) { return {Kind::either, {x, y}}; }

TEST(PointerTrackTest, MovesEndWhereTheServerPutsThePointer) {
    struct Row {
        std::string name;
        std::vector<PointerMove> moves;
        Point ends;
    };
    for (const Row& row : {
             Row{"steps add up", {step(10, 5), step(-3.5, 2)}, {106.5, 107}},
             Row{"steps stop at the left and top edges", {step(-400, -300), step(20, 0)}, {20, 0}},
             Row{"steps stop at the right and bottom edges", {step(5000, 5000), step(-10, 0)}, {1909, 1079}},
             Row{"a position is taken as it is", {step(10, 10), position(700, 300)}, {700, 300}},
             Row{"a position off the screen lands on its edge", {position(2500, -5)}, {1919, 0}},
             Row{"an axis not reported stays", {step(none, 30), position(400, none)}, {400, 130}},
         }) {
        SCOPED_TRACE(row.name);
        PointerTrack track;
        track.setScreen({1920, 1080});
        track.anchor({100, 100});
        for (const PointerMove& move : row.moves) track.apply(move);
        EXPECT_EQ(track.position(), std::optional(row.ends));
    }
}

// XTEST's device moves by steps and to positions alike; the answer after a burst says which
// each move was, and the pointer is followed through the burst move by move.
TEST(PointerTrackTest, EitherMovesAreReadSoThatTheyEndAtTheAnswer) {
    struct Row {
        std::string name;
        std::vector<PointerMove> moves;
        Point answer;
        std::vector<Point> through;  // after each move
    };
    for (const Row& row : {
             Row{"a position", {either(400, 350)}, {400, 350}, {{400, 350}}},
             Row{"a step", {either(40, 10)}, {140, 110}, {{140, 110}}},
             Row{"a position then a step", {either(350, 300), either(10, 5)}, {360, 305}, {{350, 300}, {360, 305}}},
             Row{"a step into the edge then a step", {either(-400, 0), step(30, 0)}, {30, 100}, {{0, 100}, {30, 100}}},
             // Either reading of the first would do: one off the screen is no position.
             Row{"a step past the edge then a position",
                 {either(-400, 0), either(50, 60)},
                 {50, 60},
                 {{0, 100}, {50, 60}}},
             // No reading reaches the answer from (100, 100): a warp came before, and steps
             // tell from where.
             Row{"after a warp: a step", {either(10, 10)}, {900, 900}, {{900, 900}}},
             Row{"after a warp: steps", {either(-30, 0), step(0, 5)}, {900, 900}, {{900, 895}, {900, 900}}},
         }) {
        SCOPED_TRACE(row.name);
        PointerTrack track;
        track.setScreen({1920, 1080});
        track.anchor({100, 100});
        ASSERT_TRUE(track.undecided(row.moves.front()));
        track.decide(row.moves, row.answer);
        std::vector<Point> through;
        for (const PointerMove& move : row.moves) {
            EXPECT_FALSE(track.undecided(move));
            track.apply(move);
            through.push_back(*track.position());
        }
        EXPECT_EQ(through, row.through);
    }
}

// A tablet's or a touch screen's range spans the screen; a device without one reports pixels.
TEST(PointerTrackTest, APositionIsScaledFromTheDevicesRangeOntoTheScreen) {
    struct Row {
        std::string name;
        double value, min, max, scaled;
    };
    for (const Row& row : {
             Row{"the range's start", 0, 0, 32767, 0},
             Row{"its middle", 16384, 0, 32767, 960},
             Row{"its last unit", 32767, 0, 32767, 1919.94140625},
             Row{"a range that starts above 0", 1100, 100, 2099, 960},
             Row{"no range: pixels", 700, 0, -1, 700},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(scaledOntoScreen(row.value, row.min, row.max, 1920), row.scaled);
    }
}

TEST(PointerTrackTest, NothingIsKnownUntilAnchoredOrMovedToAPosition) {
    PointerTrack track;
    track.setScreen({1920, 1080});
    track.apply(step(10, 10));
    EXPECT_EQ(track.position(), std::nullopt);
    track.apply(position(30, 40));
    EXPECT_EQ(track.position(), std::optional(Point{30, 40}));
}

}  // namespace
}  // namespace pivora

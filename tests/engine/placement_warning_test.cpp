// The placement warnings of a window's frame against its slot's frame: the slack of each
// rule, their order, and how the numbers are written.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "engine/placement_warning.h"

namespace pivora {
namespace {

TEST(PlacementWarningTest, JudgesEachRuleAtItsSlack) {
    const Rect slot{0, 0, 960, 1080};
    const struct {
        const char* name;
        Rect actual;
        std::optional<std::string> warning;
    } cases[] = {
        {"Exact", slot, std::nullopt},
        {"WithinEverySlack", {2, -2, 962, 1060}, std::nullopt},
        {"TooWide", {0, 0, 963, 1080}, "min width 963 > slot 960 — OVERLAPS OTHER SLOT"},
        {"TooTall", {0, 0, 960, 1082.5}, "min height 1082 > slot 1080"},
        {"TooNarrow", {0, 0, 939, 1080}, "smaller than slot (0,0 939x1080), asked 960x1080"},
        {"TooLow", {0, 0, 960, 1059}, "smaller than slot (0,0 960x1059), asked 960x1080"},
        {"OffInX", {-2.5, 0, 960, 1080}, "position off (-2,0 960x1080)"},
        {"OffInY", {0, 3, 960, 1080}, "position off (0,3 960x1080)"},
        {"WideAndOff",
         {10, 0, 1200.9, 1080},
         "min width 1200 > slot 960 — OVERLAPS OTHER SLOT; position off (10,0 1200x1080)"},
        {"TallAndNarrow",
         {0, 0, 900, 1300},
         "min height 1300 > slot 1080; smaller than slot (0,0 900x1300), asked 960x1080"},
        {"EveryRule",
         {-5.5, 0, 1000, 1000},
         "min width 1000 > slot 960 — OVERLAPS OTHER SLOT; smaller than slot (-5,0 1000x1000), asked 960x1080; "
         "position off (-5,0 1000x1000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placementWarning(slot, c.actual), c.warning);
    }
}

TEST(PlacementWarningTest, AWindowInSizeStepsMayFallShortByLessThanOneStep) {
    const Rect slot{0, 0, 960, 1080};
    const Size cells{10, 23};
    EXPECT_EQ(placementWarning(slot, {0, 0, 951, 1058}, cells), std::nullopt);
    EXPECT_EQ(placementWarning(slot, {0, 0, 960, 1057}, cells), "smaller than slot (0,0 960x1057), asked 960x1080");
    EXPECT_EQ(placementWarning(slot, {0, 0, 939, 1080}, cells), "smaller than slot (0,0 939x1080), asked 960x1080")
        << "a step below the 20 points' slack leaves the slack";
}

TEST(PlacementWarningTest, ASizeNoIntegerHoldsIsStillWritten) {
    const Rect slot{0, 0, 960, 1080};
    EXPECT_EQ(placementWarning(slot, {0, 0, std::numeric_limits<double>::infinity(), 1080}),
              "min width inf > slot 960 — OVERLAPS OTHER SLOT");
}

}  // namespace
}  // namespace pivora

// The ten layouts: their stored names, names per slot, and the rectangles they cut.
#include "display/layout_preset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace pivora {
namespace {

// Holds LayoutPreset to a table of names and to rectangles. The name rows are matched to
// allCases() by position, so both must list the presets in the same order. The frame tests look at
// the cut from two sides: tiles() checks that the slots fill an area without gaps or overlaps,
// while rows of exact rectangles pin which slot receives a point left over by rounding.
struct PresetRow {
    LayoutPreset preset;
    std::string_view raw;
    std::string_view title;
    // In slot order. The length of this list is also the expected cellCount(), so it must hold one
    // name per slot.
    std::vector<std::string_view> logNames;
    std::vector<std::string_view> jaNames;
};

// A new preset needs a row here at its position in allCases(). The views point at string literals,
// which live for the whole run.
const std::vector<PresetRow> presetRows{
    {LayoutPreset::leftRight, "leftRight", "左右", {"Left", "Right"}, {"左", "右"}},
    {LayoutPreset::topBottom, "topBottom", "上下", {"Top", "Bottom"}, {"上", "下"}},
    {LayoutPreset::threeColumns, "threeColumns", "3列", {"Left", "Center", "Right"}, {"左", "中", "右"}},
    {LayoutPreset::threeRows, "threeRows", "3段", {"Top", "Middle", "Bottom"}, {"上", "中", "下"}},
    {LayoutPreset::grid2x2,
     "grid2x2",
     "4分割",
     {"TopLeft", "TopRight", "BottomLeft", "BottomRight"},
     {"左上", "右上", "左下", "右下"}},
    {LayoutPreset::oneThirdTwoThirds, "oneThirdTwoThirds", "1/3+2/3", {"Left", "Right"}, {"左", "右"}},
    {LayoutPreset::twoThirdsOneThird, "twoThirdsOneThird", "2/3+1/3", {"Left", "Right"}, {"左", "右"}},
    {LayoutPreset::fullScreen, "fullScreen", "全画面", {"Full"}, {"全画面"}},
    {LayoutPreset::leftBigRightSplit,
     "leftBigRightSplit",
     "左大＋右上下",
     {"Left", "TopRight", "BottomRight"},
     {"左", "右上", "右下"}},
    {LayoutPreset::leftSplitRightBig,
     "leftSplitRightBig",
     "左上下＋右大",
     {"TopLeft", "BottomLeft", "Right"},
     {"左上", "左下", "右"}},
};

TEST(LayoutPresetTest, EveryPresetHasItsStoredNameTitleAndSlotNamesInCaseOrder) {
    // Stops the test on a length mismatch, because the loop below indexes allCases() with
    // positions from this table.
    ASSERT_EQ(LayoutPreset::allCases().size(), presetRows.size());
    for (std::size_t i = 0; i < presetRows.size(); ++i) {
        const PresetRow& row = presetRows[i];
        SCOPED_TRACE(std::string(row.raw));
        EXPECT_EQ(LayoutPreset::allCases()[i], row.preset);
        EXPECT_EQ(row.preset.rawValue(), row.raw);
        EXPECT_EQ(row.preset.title(), row.title);
        // Parentheses matter: with braces the vector would hold the two iterators. They come from
        // separate calls, so logNames() has to expose the same storage each time.
        EXPECT_EQ(std::vector(row.preset.logNames().begin(), row.preset.logNames().end()), row.logNames);
        EXPECT_EQ(std::vector(row.preset.jaNames().begin(), row.preset.jaNames().end()), row.jaNames);
        EXPECT_EQ(row.preset.cellCount(), row.logNames.size());
        EXPECT_EQ(LayoutPreset::fromRawValue(row.raw), row.preset);
    }
}

TEST(LayoutPresetTest, DefaultIsLeftRight) { EXPECT_EQ(LayoutPreset{}, LayoutPreset::leftRight); }

TEST(LayoutPresetTest, RawValueMustMatchExactly) {
    for (std::string_view raw : {"grid2X2", "LeftRight", " leftRight", "leftRight ", "", "threecolumns"}) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_EQ(LayoutPreset::fromRawValue(raw), std::nullopt);
    }
}

TEST(LayoutPresetTest, UnknownStoredNameGivesLeftRightAndOneLogLine) {
    LogCapture capture;
    EXPECT_EQ(LayoutPreset::fromRawValueOrDefault("threeRows", capture.log()), LayoutPreset::threeRows);
    EXPECT_EQ(LayoutPreset::fromRawValueOrDefault("grid3x3", capture.log()), LayoutPreset::leftRight);
    // The whole log is compared, so this also proves that looking up the known name threeRows
    // wrote nothing.
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"LAYOUT: unknown layout \"grid3x3\" — using leftRight"});
}

// Areas with odd sizes and origins away from zero, on either side of the primary display.
const std::vector<Rect> oddAreas{
    {0, 25, 1117, 875}, {-1281, 37, 1279, 1023}, {1440, -155, 1921, 1055}, {7, 3, 5, 3}, {0, 0, 1, 1},
};

double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both spans must be positive: slots that only share an edge give 0, and two negative spans
    // would otherwise multiply to a positive area. For (0, 0, 100, 100) and (50, 50, 100, 100)
    // both spans are 50, giving 2500.
    return w > 0 && h > 0 ? w * h : 0;
}

::testing::AssertionResult tiles(const std::vector<Rect>& frames, const Rect& area) {
    double covered = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Rect& f = frames[i];
        // Negative sizes are refused because two of them would multiply to a positive area in the
        // sum below. Zero sizes pass.
        if (f.minX() < area.minX() || f.minY() < area.minY() || f.maxX() > area.maxX() || f.maxY() > area.maxY() ||
            f.width < 0 || f.height < 0) {
            return ::testing::AssertionFailure() << "slot " << i << " leaves the area";
        }
        for (double v : {f.x, f.y, f.width, f.height}) {
            if (v != std::floor(v)) return ::testing::AssertionFailure() << "slot " << i << " has a fractional edge";
        }
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            if (overlapArea(f, frames[j]) > 0) {
                return ::testing::AssertionFailure() << "slots " << i << " and " << j << " overlap";
            }
        }
        covered += f.width * f.height;
    }
    // Inside the area and disjoint: equal area means they cover all of it.
    if (covered != area.width * area.height) {
        return ::testing::AssertionFailure() << "slots cover " << covered << " of " << area.width * area.height;
    }
    return ::testing::AssertionSuccess();
}

// The 1x1 area is the extreme case: half of 1 rounds down to 0, so the left slot of leftRight is
// empty and the right one takes the whole area, which tiles() accepts.
TEST(LayoutPresetFramesTest, EveryPresetTilesOddAreasWithoutGapsOrOverlaps) {
    for (LayoutPreset preset : LayoutPreset::allCases()) {
        for (const Rect& area : oddAreas) {
            SCOPED_TRACE(std::string(preset.rawValue()) + " in " + std::to_string(area.x) + "," +
                         std::to_string(area.y) + " " + std::to_string(area.width) + "x" + std::to_string(area.height));
            const std::vector<Rect> frames = preset.frames(area);
            EXPECT_EQ(frames.size(), preset.cellCount());
            EXPECT_TRUE(tiles(frames, area));
        }
    }
}

struct FramesRow {
    const char* name;
    LayoutPreset preset;
    Rect area;
    std::vector<Rect> expected;
};

// Each inner edge is floored, and a slot's size is the distance between its edges. For 875 in
// three rows the edges are 291 and 583, so the heights are 291, 292 and 292, starting at 25, 316
// and 608.
TEST(LayoutPresetFramesTest, InnerEdgesAreRoundedDownFromTheOrigin) {
    // In the row with the negative origin, 1279*2/3 is 852.67, floored to 852, so the inner edge
    // is -1279 + 852 = -427; cutting -426.33 toward zero would give -426. Outer edges aren't
    // rounded, as the fractional fullScreen row shows, and a zero area still yields one rectangle
    // per slot.
    const std::vector<FramesRow> rows{
        {"threeRows: edges at floor(875/3) and floor(875*2/3)",
         LayoutPreset::threeRows,
         {0, 25, 1440, 875},
         {{0, 25, 1440, 291}, {0, 316, 1440, 292}, {0, 608, 1440, 292}}},
        {"leftRight: the dropped point goes right",
         LayoutPreset::leftRight,
         {0, 25, 1117, 875},
         {{0, 25, 558, 875}, {558, 25, 559, 875}}},
        {"threeColumns: exact thirds of 1440",
         LayoutPreset::threeColumns,
         {0, 0, 1440, 900},
         {{0, 0, 480, 900}, {480, 0, 480, 900}, {960, 0, 480, 900}}},
        {"twoThirdsOneThird left of the primary",
         LayoutPreset::twoThirdsOneThird,
         {-1279, 0, 1279, 1023},
         {{-1279, 0, 852, 1023}, {-427, 0, 427, 1023}}},
        {"grid2x2 odd both ways",
         LayoutPreset::grid2x2,
         {10, 20, 101, 51},
         {{10, 20, 50, 25}, {60, 20, 51, 25}, {10, 45, 50, 26}, {60, 45, 51, 26}}},
        {"leftSplitRightBig",
         LayoutPreset::leftSplitRightBig,
         {0, 0, 1001, 701},
         {{0, 0, 500, 350}, {0, 350, 500, 351}, {500, 0, 501, 701}}},
        {"fullScreen keeps a fractional area",
         LayoutPreset::fullScreen,
         {0.5, 0, 1512, 982.5},
         {{0.5, 0, 1512, 982.5}}},
        {"zero area gives zero slots", LayoutPreset::leftBigRightSplit, {}, {{}, {}, {}}},
    };
    for (const FramesRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.preset.frames(row.area), row.expected);
    }
}

}  // namespace
}  // namespace pivora

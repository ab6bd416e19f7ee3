// Looking up slots in the list of visible slot rectangles.
#include "display/slot_frames.h"

#include <gtest/gtest.h>

#include "display/layout_preset.h"

namespace pivora {
namespace {

// Builds small lists of slot rectangles by hand and looks them up both ways: from a point to a key
// with keyAt(), and from a key to its rectangle with the index operator. twoDisplays() gives the
// common case of rectangles that touch but don't overlap; the last test builds overlapping and
// repeated items to show that list order decides.
SlotKey key(const char* display, int slot) { return SlotKey{display, SlotID{slot}}; }

// Two displays side by side: "a" with leftRight in (0, 25, 1117, 875), "b" fullScreen
// to its right.
SlotFrames twoDisplays() {
    SlotFrames frames;
    const std::vector<Rect> a = LayoutPreset(LayoutPreset::leftRight).frames({0, 25, 1117, 875});
    frames.items.push_back({key("a", 0), a[0]});
    frames.items.push_back({key("a", 1), a[1]});
    // Starts at x = 1117, exactly where a's right slot ends (558 + 559), so the tests can probe an
    // edge shared by two displays.
    frames.items.push_back({key("b", 0), Rect{1117, 0, 800, 600}});
    return frames;
}

TEST(SlotFramesTest, PointIsInTheSlotWhoseLeftOrTopEdgeItLiesOn) {
    const SlotFrames frames = twoDisplays();
    struct Row {
        const char* name;
        Point point;
        std::optional<SlotKey> expected;
    };
    // Left and top edges belong to a slot, right and bottom edges don't. So x = 558 is in the
    // right slot, and y = 900 (25 + 875) is outside.
    const Row rows[] = {
        {"inside the left slot", {10, 30}, key("a", 0)},
        {"top left corner of the area", {0, 25}, key("a", 0)},
        {"the edge shared by left and right", {558, 400}, key("a", 1)},
        {"just left of the shared edge", {557.9, 400}, key("a", 0)},
        {"right outer edge of a, left edge of b", {1117, 100}, key("b", 0)},
        {"bottom outer edge", {100, 900}, std::nullopt},
        {"right outer edge of b", {1917, 100}, std::nullopt},
        {"above the area (under the panel)", {100, 24}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frames.keyAt(row.point), row.expected);
    }
}

TEST(SlotFramesTest, RectOfAKeyThatIsNotVisibleIsZero) {
    const SlotFrames frames = twoDisplays();
    EXPECT_TRUE(frames.has(key("a", 1)));
    EXPECT_EQ(frames[key("a", 1)], (Rect{558, 25, 559, 875}));
    EXPECT_FALSE(frames.has(key("b", 1)));
    // A zero rectangle stands for a missing key; has() tells the two cases apart.
    EXPECT_EQ(frames[key("b", 1)], Rect{});
    EXPECT_EQ(frames[key("gone", 0)], Rect{});
}

TEST(SlotFramesTest, FirstItemWinsWhereRectanglesOverlap) {
    SlotFrames frames;
    frames.items.push_back({key("a", 0), Rect{0, 0, 100, 100}});
    frames.items.push_back({key("b", 0), Rect{50, 50, 100, 100}});
    // Repeats the first key with another rectangle, which the lookup by key must ignore.
    frames.items.push_back({key("a", 0), Rect{500, 500, 1, 1}});
    EXPECT_EQ(frames.keyAt({60, 60}), key("a", 0));
    EXPECT_EQ(frames[key("a", 0)], (Rect{0, 0, 100, 100}));
}

}  // namespace
}  // namespace pivora

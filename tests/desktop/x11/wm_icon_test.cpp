// Picking the icon a card draws from a window's _NET_WM_ICON array, including arrays that
// lie about their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/x11/windows/wm_icon.h"

namespace pivora {
namespace {

// Icons of the given sizes, each pixel naming its icon's width, so a pick shows which it took.
std::vector<std::uint32_t> iconArray(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> sizes) {
    std::vector<std::uint32_t> values;
    for (const auto& [width, height] : sizes) {
        values.push_back(width);
        values.push_back(height);
        values.insert(values.end(), std::size_t(width) * height, 0xff000000u | width);
    }
    return values;
}

TEST(NearestWmIcon, TakesTheSmallestAtLeastTheSideElseTheLargest) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> values;
        std::uint32_t side;
        std::optional<std::uint32_t> width;  // of the icon taken
    } cases[] = {
        {"exact size", iconArray({{16, 16}, {52, 52}, {128, 128}}), 52, 52},
        {"next larger, in any order", iconArray({{256, 256}, {16, 16}, {64, 64}, {32, 32}}), 52, 64},
        {"all smaller: the largest", iconArray({{16, 16}, {48, 48}, {32, 32}}), 104, 48},
        {"the longer edge counts", iconArray({{64, 20}, {40, 40}}), 52, 64},
        {"one icon", iconArray({{8, 8}}), 52, 8},
        {"empty", {}, 52, std::nullopt},
        {"only a header", {52, 52}, 52, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ApplicationIcon> icon = nearestWmIcon(c.values, c.side);
        ASSERT_EQ(icon.has_value(), c.width.has_value());
        if (!icon) continue;
        EXPECT_EQ(icon->width, *c.width);
        ASSERT_EQ(icon->argb.size(), std::size_t(icon->width) * icon->height);
        EXPECT_EQ(icon->argb.front(), 0xff000000u | *c.width);
        EXPECT_EQ(icon->argb.back(), 0xff000000u | *c.width);
    }
}

TEST(NearestWmIcon, StopsAtAnIconCutShortOrOfZeroSize) {
    std::vector<std::uint32_t> cut = iconArray({{16, 16}, {64, 64}});
    cut.resize(cut.size() - 1);  // the read's bound fell inside the second icon
    EXPECT_EQ(nearestWmIcon(cut, 64)->width, 16u);

    std::vector<std::uint32_t> zero = iconArray({{16, 16}});
    for (const std::uint32_t value : {0u, 5u}) zero.push_back(value);
    const std::vector<std::uint32_t> tail = iconArray({{64, 64}});
    zero.insert(zero.end(), tail.begin(), tail.end());
    EXPECT_EQ(nearestWmIcon(zero, 64)->width, 16u) << "nothing after a zero-sized icon can be trusted";

    // Sizes whose product overflows 32 bits must not wrap into a small, valid-looking count.
    const std::vector<std::uint32_t> huge{0x80000001, 2, 1, 2, 3};
    EXPECT_EQ(nearestWmIcon(huge, 52), std::nullopt);
}

}  // namespace
}  // namespace pivora

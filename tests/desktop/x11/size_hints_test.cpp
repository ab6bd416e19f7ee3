// The size within a requested one that a client's WM_NORMAL_HINTS allow.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/x11/windows/size_hints.h"

namespace pivora {
namespace {

// The bits of the hints' first item. Each says that its field counts; a field filled in without
// its bit is ignored, as the step test below checks with an increment.
constexpr std::uint32_t pMinSize = 16, pMaxSize = 32, pResizeInc = 64, pAspect = 128, pBaseSize = 256;

struct Hints {
    std::uint32_t flags = 0;
    ClientSize minimum{}, maximum{}, increment{}, minAspect{}, maxAspect{}, base{};

    // Lays the hints out as the flat list that SizeHints::parse reads. Items 1 to 4 stay zero, and
    // the pairs fill items 5 to 16, so sizeHintsLongs must be at least 17 for the writes to stay
    // inside the vector.
    std::vector<std::uint32_t> values() const {
        std::vector<std::uint32_t> items(sizeHintsLongs);
        items[0] = flags;
        const auto put = [&items](std::size_t at, ClientSize size) {
            items[at] = std::uint32_t(size.width);
            items[at + 1] = std::uint32_t(size.height);
        };
        put(5, minimum);
        put(7, maximum);
        put(9, increment);
        put(11, minAspect);
        put(13, maxAspect);
        put(15, base);
        return items;
    }
};

// Increments count from the base: for xterm, 960 - 4 holds 159 steps of 6, giving 958, and 1055 -
// 4 holds 80 steps of 13, giving 1044. The answer exceeds the request only where the minimum, or
// the base in its place, is larger.
TEST(SizeHints, AnswersTheLargestSizeWithinTheRequestThatEveryHintAllows) {
    // xterm: 6x13 cells over a base of its borders, the minimum one cell.
    const Hints xterm{
        .flags = pMinSize | pResizeInc | pBaseSize, .minimum = {10, 17}, .increment = {6, 13}, .base = {4, 4}};
    // Ratios round down: 958 wide at 16:9 gives 538 high. At 4:3, a height of 200 gives a width of
    // 266, and that width in turn allows only 199. With a base of 0,40 the ratio applies to what
    // lies above it, so 500 wide gives 500 + 40 high. A maximum cuts first and the steps follow:
    // 500 becomes 2 + 71 * 7 = 499.
    const struct {
        const char* name;
        Hints hints;
        ClientSize requested, answer;
    } cases[] = {
        {"no hints", {}, {958, 1055}, {958, 1055}},
        {"cells over the base", xterm, {960, 1055}, {958, 1044}},
        {"whole cells already", xterm, {958, 1044}, {958, 1044}},
        {"below the minimum", xterm, {3, 3}, {10, 17}},
        {"the minimum stands in for the base",
         {.flags = pMinSize | pResizeInc, .minimum = {20, 30}, .increment = {10, 23}},
         {958, 1055},
         {950, 1042}},
        {"the base stands in for the minimum",
         {.flags = pBaseSize | pResizeInc, .increment = {10, 23}, .base = {20, 30}},
         {5, 5},
         {20, 30}},
        {"held to the maximum, then in cells",
         {.flags = pMaxSize | pResizeInc | pBaseSize, .maximum = {500, 400}, .increment = {7, 9}, .base = {2, 2}},
         {958, 1055},
         {499, 398}},
        {"a step of 1 is no step", {.flags = pResizeInc, .increment = {1, 1}}, {958, 1055}, {958, 1055}},
        {"a fixed ratio keeps the width, too tall",
         {.flags = pAspect, .minAspect = {16, 9}, .maxAspect = {16, 9}},
         {958, 1055},
         {958, 538}},
        {"a fixed ratio keeps the height, too wide",
         {.flags = pAspect, .minAspect = {4, 3}, .maxAspect = {4, 3}},
         {958, 200},
         {266, 199}},
        {"a wide film in a half: the height gives way",
         {.flags = pAspect, .minAspect = {239, 100}, .maxAspect = {239, 100}},
         {960, 1056},
         {960, 401}},
        {"a range leaves what lies within it",
         {.flags = pAspect, .minAspect = {1, 2}, .maxAspect = {2, 1}},
         {600, 1000},
         {600, 1000}},
        {"the ratio holds over the base only",
         {.flags = pAspect | pBaseSize | pMinSize,
          .minimum = {100, 100},
          .minAspect = {1, 1},
          .maxAspect = {1, 1},
          .base = {0, 40}},
         {500, 900},
         {500, 540}},
        {"a ratio with a zero term holds nothing",
         {.flags = pAspect, .minAspect = {0, 9}, .maxAspect = {16, 0}},
         {958, 1055},
         {958, 1055}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeHints::parse(c.hints.values()).answer(c.requested), c.answer);
    }
}

TEST(SizeHints, TheStepIsTheIncrementOrOne) {
    EXPECT_EQ(SizeHints::parse(Hints{.flags = pResizeInc, .increment = {6, 13}}.values()).step(), (ClientSize{6, 13}));
    EXPECT_EQ(SizeHints::parse(Hints{.flags = pMinSize, .increment = {6, 13}}.values()).step(), (ClientSize{1, 1}));
    EXPECT_EQ(SizeHints::parse(std::nullopt).step(), (ClientSize{1, 1}));
    // Three items are too few for the hints, so the increment's bit in the first one must not
    // count and the step stays 1.
    EXPECT_EQ(SizeHints::parse(std::vector<std::uint32_t>(3, pResizeInc)).step(), (ClientSize{1, 1}));
}

}  // namespace
}  // namespace pivora

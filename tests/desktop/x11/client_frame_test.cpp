// The frame the user sees of a client, from its frame extents and its own shadow margin, and
// the extents no window can have left out of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/x11/windows/x11_client_facts.h"

namespace pivora {
namespace {

using Values = std::vector<std::uint32_t>;

// Two outcomes are kept apart here: an unset or short property parses to zero extents, while an
// edge above 65535 gives no extents. The edges come in the order left, right, top, bottom.
TEST(FrameExtents, ParsesFourEdgesAndRefusesOnesNoWindowCanHave) {
    const struct {
        const char* name;
        PropertyValues values;
        std::optional<FrameExtents> parsed;
    } cases[] = {
        {"unset", std::nullopt, FrameExtents{}},
        {"short", Values{1, 2, 3}, FrameExtents{}},
        {"four edges", Values{1, 2, 20, 5}, FrameExtents{1, 2, 20, 5}},
        {"the widest an X window is", Values{65535, 0, 0, 0}, FrameExtents{65535, 0, 0, 0}},
        {"wider than any window", Values{0, 65536, 0, 0}, std::nullopt},
        {"minus one written unsigned", Values{4294967295u, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FrameExtents> parsed = FrameExtents::parse(c.values);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
        // Both sides are empty here, as the assertion above has just shown, so there are no edges
        // to compare and neither optional may be dereferenced.
        if (!parsed) continue;
        EXPECT_EQ(parsed->left, c.parsed->left);
        EXPECT_EQ(parsed->right, c.parsed->right);
        EXPECT_EQ(parsed->top, c.parsed->top);
        EXPECT_EQ(parsed->bottom, c.parsed->bottom);
    }
}

// The manager's extents grow the client's rectangle and its shadow shrinks it. Extents 1,1,20,5
// around 100,120 400x300 give 99,100 402x325; a shadow of 20,20,15,25 gives 120,135 360x260. A
// shadow must leave at least one pixel each way: 199+200 of 400 leaves one and is taken, 200+200
// leaves none and is refused. A refused shadow does not cancel the manager's frame, so the
// 600,600,400,400 row still ends at 402x325.
TEST(ClientFrame, TheVisibleFrameUsesOnlyExtentsTheWindowCanHave) {
    const Rect client{100, 120, 400, 300};
    const struct {
        const char* name;
        PropertyValues manager, shadow;
        Rect visible;
        bool refused;
    } cases[] = {
        {"no extents", std::nullopt, std::nullopt, client, false},
        {"the manager's frame around it", Values{1, 1, 20, 5}, std::nullopt, {99, 100, 402, 325}, false},
        {"its own shadow inside it", Values{0, 0, 0, 0}, Values{20, 20, 15, 25}, {120, 135, 360, 260}, false},
        {"a shadow that leaves one pixel", std::nullopt, Values{199, 200, 0, 0}, {299, 120, 1, 300}, false},
        {"a shadow larger than the window", Values{1, 1, 20, 5}, Values{600, 600, 400, 400}, {99, 100, 402, 325}, true},
        {"a shadow as wide as the window", std::nullopt, Values{200, 200, 0, 0}, client, true},
        {"a shadow as tall as the window", std::nullopt, Values{0, 0, 150, 150}, client, true},
        {"a shadow edge of minus one", std::nullopt, Values{4294967295u, 0, 0, 0}, client, true},
        {"a manager's edge of minus one", Values{0, 0, 4294967295u, 0}, std::nullopt, client, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientFrame frame = ClientFrame::of(client, c.manager, c.shadow);
        EXPECT_EQ(frame.visible(), c.visible);
        // What a request must add to a size for the visible frame, read as the frame is.
        EXPECT_EQ(frame.added().width, int(c.visible.width - client.width));
        // The difference is signed: the manager's frame of 20 and 5 adds 25 to the height, and the
        // shadow of 15 and 25 adds -40.
        EXPECT_EQ(frame.added().height, int(c.visible.height - client.height));
        // The refusal is a message, and an empty one means that nothing was refused. It is printed
        // when the check fails.
        EXPECT_EQ(!frame.refused.empty(), c.refused) << frame.refused;
    }
}

TEST(ClientFrame, NamesTheRefusedPropertyItsValuesAndTheWindowsSize) {
    // The margins add up to 1200 across and 800 down, more than the 484x316 client has, so this
    // shadow is refused.
    const ClientFrame frame = ClientFrame::of({0, 0, 484, 316}, std::nullopt, Values{600, 600, 400, 400});
    EXPECT_EQ(frame.refused, "_GTK_FRAME_EXTENTS 600,600,400,400 on a 484x316 window");
    // A window without a shadow margin has none to refuse, whatever its size.
    EXPECT_EQ(ClientFrame::of({0, 0, 0, 0}, std::nullopt, Values{0, 0, 0, 0}).refused, "");
}

}  // namespace
}  // namespace pivora

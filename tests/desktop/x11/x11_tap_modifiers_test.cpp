// The event tap's modifiers: event flags from X state where Alt and Super lie, and the wheel
// grabs' modifier sets.
#include "desktop/x11/input/x11_tap_modifiers.h"

#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pivora {
namespace {

namespace F = EventFlag;
constexpr std::uint16_t shift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t lock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;

// The usual mapping, and one with Alt on Mod3 and Super on Mod5.
constexpr TapModifierBits usual{.alt = XCB_MOD_MASK_1, .super = XCB_MOD_MASK_4, .numLock = XCB_MOD_MASK_2};
constexpr TapModifierBits moved{.alt = XCB_MOD_MASK_3, .super = XCB_MOD_MASK_5, .numLock = XCB_MOD_MASK_2};

TEST(X11TapModifiersTest, FlagsFollowTheMappingAndIgnoreLocksAndButtons) {
    struct Row {
        std::string name;
        std::uint16_t state;
        TapModifierBits bits;
        EventFlags flags;
    };
    for (const Row& row : {
             Row{"nothing", 0, usual, 0},
             Row{"locks and buttons", std::uint16_t(lock | XCB_MOD_MASK_2 | XCB_BUTTON_MASK_1), usual, 0},
             Row{"shift and control", std::uint16_t(shift | control), usual, F::shift | F::control},
             Row{"alt and super, usual", std::uint16_t(XCB_MOD_MASK_1 | XCB_MOD_MASK_4), usual, F::option | F::command},
             Row{"Mod1 is no Alt when Alt moved", XCB_MOD_MASK_1, moved, 0},
             Row{"Alt on Mod3", XCB_MOD_MASK_3, moved, F::option},
             Row{"Super on Mod5", XCB_MOD_MASK_5, moved, F::command},
             Row{"no Super key", XCB_MOD_MASK_4, {.alt = XCB_MOD_MASK_1}, 0},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(eventFlagsOf(row.state, row.bits), row.flags);
    }
}

TEST(X11TapModifiersTest, AGrabSetForEveryCombinationHoldingTheTrigger) {
    const std::vector<std::uint16_t> option = wheelGrabModifiers(F::option, usual);
    // The three other modifiers on or off, times Caps Lock and Num Lock on or off.
    EXPECT_EQ(option.size(), 32u);
    EXPECT_TRUE(std::ranges::all_of(option, [](std::uint16_t m) { return (m & XCB_MOD_MASK_1) != 0; }));
    for (const std::uint16_t wanted :
         {std::uint16_t(XCB_MOD_MASK_1), std::uint16_t(XCB_MOD_MASK_1 | lock),
          std::uint16_t(XCB_MOD_MASK_1 | shift | control | XCB_MOD_MASK_4 | lock | XCB_MOD_MASK_2)}) {
        EXPECT_TRUE(std::ranges::binary_search(option, wanted)) << wanted;
    }

    // Two triggers: every set holding either, each once.
    const std::vector<std::uint16_t> two = wheelGrabModifiers(F::option | F::control, usual);
    EXPECT_EQ(two.size(), 48u);
    EXPECT_TRUE(std::ranges::is_sorted(two));
    EXPECT_EQ(std::ranges::adjacent_find(two), two.end());

    EXPECT_TRUE(wheelGrabModifiers(0, usual).empty());
    EXPECT_TRUE(wheelGrabModifiers(F::command, {.alt = XCB_MOD_MASK_1}).empty()) << "no key sets Super";
}

}  // namespace
}  // namespace pivora

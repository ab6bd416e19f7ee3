// Drag keys: persisted names, picker texts, event flags, the parser, and which key a set of
// held modifiers means.
#include "settings/drag_register_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

namespace F = EventFlag;
using K = DragRegisterKey;

TEST(DragRegisterKeyTest, NamesTitlesAndFlagsPerMask) {
    struct Case {
        int mask;
        std::string raw;
        std::string title;
        std::optional<EventFlags> flags;
    };
    const std::vector<Case> cases{
        {0, "off", "未設定", std::nullopt},
        {1, "commandOnly", "Super", F::command},
        {2, "shiftOnly", "Shift", F::shift},
        {3, "commandShift", "Super + Shift", F::command | F::shift},
        {4, "option", "Alt", F::option},
        {5, "option+command", "Alt + Super", F::option | F::command},
        {6, "option+shift", "Alt + Shift", F::option | F::shift},
        {9, "control+command", "Ctrl + Super", 0x140000},
        {15, "control+option+shift+command", "Ctrl + Alt + Shift + Super", 0x1E0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const K key(c.mask);
        EXPECT_EQ(key.rawValue(), c.raw);
        EXPECT_EQ(key.title(), c.title);
        EXPECT_EQ(key.flags(), c.flags);
    }
}

TEST(DragRegisterKeyTest, EveryWrittenNameReadsBackToItsMask) {
    for (int mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(K::fromRawValue(K(mask).rawValue()), K(mask));
    }
}

TEST(DragRegisterKeyTest, ParserAcceptsWordsInAnyOrderAndNothingElse) {
    EXPECT_EQ(K::fromRawValue("command+shift"), K(3));
    EXPECT_EQ(K::fromRawValue("command+shift")->rawValue(), "commandShift");
    EXPECT_EQ(K::fromRawValue("shift+option"), K(6));
    EXPECT_EQ(K::fromRawValue("command+control+shift+option"), K(15));
    for (const char* bad : {"shift+shift", "Shift", "shift + command", " shift", "shift ", "", "+", "command+",
                            "+command", "meta", "commandshift", "off+shift"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(K::fromRawValue(bad));
    }
}

TEST(DragRegisterKeyTest, KeysKeepOnlyTheFourModifierBits) { EXPECT_EQ(K(0x13), K(3)); }

TEST(DragRegisterKeyTest, PickerOrderIsSinglesPairsTriplesAllThenNone) {
    std::vector<int> masks;
    for (const K key : K::allCases()) masks.push_back(key.mask());
    EXPECT_EQ(masks, (std::vector<int>{1, 2, 4, 8, 3, 5, 9, 6, 10, 12, 13, 11, 7, 14, 15, 0}));
}

TEST(DragRegisterKeyTest, HeldModifiersMatchTheUnregisterKeyExactlyAndTheRegisterKeyByInclusion) {
    constexpr EventFlags capsLock = 0x10000;
    const K commandShift(3);
    const K commandShiftOption(7);
    struct Case {
        const char* name;
        K registerKey;
        std::optional<K> unregisterKey;
        EventFlags flags;
        HeldDragKeys held;
    };
    const std::vector<Case> cases{
        {"register key held", commandShift, std::nullopt, F::command | F::shift, {true, false}},
        {"extra modifier with the register key",
         commandShift,
         std::nullopt,
         F::command | F::shift | F::control,
         {true, false}},
        {"part of the register key", commandShift, std::nullopt, F::command, {false, false}},
        {"register key off", K(0), std::nullopt, F::command | F::shift, {false, false}},
        {"unregister key exactly", commandShift, commandShiftOption, F::command | F::shift | F::option, {false, true}},
        {"unregister key with caps lock",
         commandShift,
         commandShiftOption,
         F::command | F::shift | F::option | capsLock,
         {false, true}},
        {"unregister key and one more",
         commandShift,
         commandShiftOption,
         F::command | F::shift | F::option | F::control,
         {true, false}},
        {"register key beside an unregister key",
         commandShift,
         commandShiftOption,
         F::command | F::shift,
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heldDragKeys(c.registerKey, c.unregisterKey, c.flags), c.held);
    }
}

}  // namespace
}  // namespace pivora

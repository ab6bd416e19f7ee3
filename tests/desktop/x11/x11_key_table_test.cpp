// The physical-key table and the modifier masks of the X11 hot keys, away from any X server.
#include <linux/input-event-codes.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "desktop/x11/input/key_table.h"
#include "desktop/x11/input/x11_modifiers.h"
#include "settings/hot_key_spec.h"

namespace pivora {
namespace {

namespace M = HotKeyModifier;

// Checks the key table and the modifier helpers by plain calls on constants. The table tests walk
// physicalKeys() and look its entries up by virtual key code and by evdev code, and the lookups
// can only agree because no code or name occurs twice. The modifier tests follow a shortcut both
// ways: xModifierMask makes its X mask, lockVariants spreads that over the lock states, and
// shortcutModifiers takes the locks off an event's state again.
TEST(KeyTable, EveryKeyGoesToItsEvdevCodeAndBack) {
    for (const PhysicalKey& key : physicalKeys()) {
        SCOPED_TRACE(std::string(key.xkbName));
        const auto byVirtual = physicalKeyOfVirtual(key.virtualKeyCode);
        ASSERT_TRUE(byVirtual);
        const auto back = physicalKeyOfEvdev(byVirtual->evdevCode);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->virtualKeyCode, key.virtualKeyCode);
        EXPECT_EQ(back->xkbName, key.xkbName);
    }
}

// insert() reports in `second` whether the value was new, so a duplicate fails at the later of the
// two entries. With a duplicate code, a lookup could reach only one of the keys.
TEST(KeyTable, NamesEachKeyCodeAndKeyNameOnce) {
    std::set<std::uint32_t> virtualCodes;
    std::set<std::uint16_t> evdevCodes;
    std::set<std::string_view> names;
    for (const PhysicalKey& key : physicalKeys()) {
        SCOPED_TRACE(std::string(key.xkbName));
        EXPECT_TRUE(virtualCodes.insert(key.virtualKeyCode).second);
        EXPECT_TRUE(evdevCodes.insert(key.evdevCode).second);
        EXPECT_TRUE(names.insert(key.xkbName).second);
        // X keycodes are one byte and start at 8.
        EXPECT_GE(key.evdevCode, 1);
        // An X keycode is the evdev code plus 8, so 247 becomes 255, the largest value one byte
        // holds.
        EXPECT_LE(key.evdevCode, 247);
    }
}

// Every key that shortcut texts know by name or by its US text can be grabbed.
TEST(KeyTable, HoldsEveryKeyTheShortcutTextsKnow) {
    for (std::uint32_t keyCode = 0; keyCode < 0x80; ++keyCode) {
        SCOPED_TRACE(keyCode);
        // A description that starts with "key 0x" is the fallback for a code without a name, so
        // any other text means that the key is known.
        const bool named = !HotKeySpec::describe(keyCode, 0, nullptr).starts_with("key 0x");
        if (named || usLayoutKeyText(keyCode)) {
            EXPECT_TRUE(physicalKeyOfVirtual(keyCode));
        }
    }
}

// Keypad 7 is 0x59 but keypad 8 is 0x5B, so the codes cannot be had by counting up from the first
// digit.
TEST(KeyTable, PlacesTheKeysOutsideTheTypingBlock) {
    struct Case {
        const char* name;
        std::uint32_t virtualKeyCode;
        std::uint16_t evdevCode;
    };
    for (const Case& c : std::vector<Case>{{"Escape", 0x35, KEY_ESC},
                                           {"Help where Insert is", 0x72, KEY_INSERT},
                                           {"Forward Delete", 0x75, KEY_DELETE},
                                           {"ISO key beside Shift", 0x0A, KEY_102ND},
                                           {"keypad 7", 0x59, KEY_KP7},
                                           {"keypad 8, after a gap", 0x5B, KEY_KP8},
                                           {"keypad Enter", 0x4C, KEY_KPENTER},
                                           {"keypad =", 0x51, KEY_KPEQUAL}}) {
        SCOPED_TRACE(c.name);
        const auto key = physicalKeyOfVirtual(c.virtualKeyCode);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->evdevCode, c.evdevCode);
    }
    // Both codes belong to modifiers, which are left out of the table, so a lookup gives nothing.
    EXPECT_FALSE(physicalKeyOfVirtual(0x3F));  // the fn key
    EXPECT_FALSE(physicalKeyOfVirtual(0x37));  // Command itself
}

// Bits beyond the four known modifiers must not leak into the mask: the last row passes 0x10480
// and expects 0.
TEST(X11Modifiers, HotKeyModifiersBecomeSuperAltControlAndShift) {
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        std::uint16_t mask;
    };
    for (const Case& c : std::vector<Case>{
             {"none", 0, 0},
             {"command", M::command, XCB_MOD_MASK_4},
             {"option", M::option, XCB_MOD_MASK_1},
             {"control", M::control, XCB_MOD_MASK_CONTROL},
             {"shift", M::shift, XCB_MOD_MASK_SHIFT},
             {"all four", M::command | M::option | M::control | M::shift,
              XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT},
             {"caps lock bit and others ignored", 0x400 | 0x80 | 0x10000, 0},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xModifierMask(c.modifiers), c.mask);
    }
}

// X compares a grab's modifiers exactly, so a grab for Control and Shift alone does not fire while
// Caps Lock is on. Two locks, on or off, make four masks, and they are compared in order.
TEST(X11Modifiers, LockVariantsCoverCapsLockAndNumLockOnce) {
    using Masks = std::vector<std::uint16_t>;
    constexpr std::uint16_t cs = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    constexpr std::uint16_t lock = XCB_MOD_MASK_LOCK;
    EXPECT_EQ(lockVariants(cs, XCB_MOD_MASK_2),
              (Masks{cs, cs | lock, cs | XCB_MOD_MASK_2, cs | lock | XCB_MOD_MASK_2}));
    EXPECT_EQ(lockVariants(cs, XCB_MOD_MASK_3),
              (Masks{cs, cs | lock, cs | XCB_MOD_MASK_3, cs | lock | XCB_MOD_MASK_3}));
    // With a Num Lock mask of 0 the last two variants would repeat the first two, so just two are
    // expected.
    EXPECT_EQ(lockVariants(cs, 0), (Masks{cs, cs | lock}));  // no key sets Num Lock
    EXPECT_EQ(lockVariants(0, XCB_MOD_MASK_2), (Masks{0, lock, XCB_MOD_MASK_2, lock | XCB_MOD_MASK_2}));
}

TEST(X11Modifiers, AnEventMatchesByItsModifiersWithoutTheLocksAndButtons) {
    // Control and Mod4 here, not Control and Shift as in the test above.
    constexpr std::uint16_t cs = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;
    // Button 1 is bit 0x100, just above the eight modifier bits 0x01 to 0x80, and X reports both
    // in one state field.
    constexpr std::uint16_t state = cs | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_KEY_BUT_MASK_BUTTON_1;
    EXPECT_EQ(shortcutModifiers(state, XCB_MOD_MASK_2), cs);
    // Where Num Lock sets another bit, Mod2 is a modifier like any other.
    EXPECT_EQ(shortcutModifiers(state, XCB_MOD_MASK_3), cs | XCB_MOD_MASK_2);
}

}  // namespace
}  // namespace pivora

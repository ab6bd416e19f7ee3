// Recorded shortcuts: the hot-key modifier mask of an event and the text shown for it.
#include "settings/hot_key_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

namespace F = EventFlag;

// Flags outside the four modifiers that key events carry.
constexpr EventFlags capsLock = 0x10000;
constexpr EventFlags functionKey = 0x800000;

TEST(HotKeySpecTest, CarbonModifiersKeepOnlyTheFourModifiers) {
    struct Case {
        const char* name;
        EventFlags flags;
        std::uint32_t mask;
    };
    const std::vector<Case> cases{
        {"none", 0, 0},
        {"command option control", F::command | F::option | F::control, 0x1900},
        {"shift", F::shift, 0x200},
        {"all four", F::command | F::option | F::control | F::shift, 0x1B00},
        {"caps lock and fn only", capsLock | functionKey, 0},
        {"command with caps lock", F::command | capsLock, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotKeySpec::carbonModifiers(c.flags), c.mask);
    }
}

KeyText typing(std::optional<std::string> text) {
    return [text](std::uint32_t) { return text; };
}

TEST(HotKeySpecTest, DescribeShowsModifierSymbolsThenTheKey) {
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        EventFlags flags;
        KeyText keyText;
        std::string display;
    };
    const std::vector<Case> cases{
        {"unnamed key without text", 0x32, 0, typing(""), "key 0x32"},
        {"no text at all", 0x0A, 0, typing(std::nullopt), "key 0xA"},
        {"no text function", 0x2C, 0, nullptr, "key 0x2C"},
        {"text in upper case", 0x00, F::option, typing("a"), "⌥A"},
        {"non-ASCII text in upper case", 0x21, 0, typing("ü"), "Ü"},
        {"symbols in fixed order", 0x00, F::command | F::shift | F::option | F::control, typing("a"), "⌃⌥⇧⌘A"},
        {"left arrow", 123, F::command | F::shift, typing("x"), "⇧⌘←"},
        {"named key ignores its text", 49, F::control, typing(" "), "⌃Space"},
        {"function key", 111, 0, typing(std::nullopt), "F12"},
        {"caps lock adds no symbol", 0x00, capsLock, typing("a"), "A"},
        {"US layout fallback", 0x00, F::command, usLayoutKeyText, "⌘A"},
        {"US layout fallback digit", 0x12, F::control, usLayoutKeyText, "⌃1"},
        {"US layout has no section key", 0x0A, 0, usLayoutKeyText, "key 0xA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotKeySpec::describe(c.keyCode, c.flags, c.keyText), c.display);
    }
}

// The interface names the key from its code on the layout in use: the stored text may be
// written by hand, mistyped, or recorded under another layout.
TEST(HotKeySpecTest, TheShownTextNamesTheModifiersAndTheKeyOfTheLayoutInUse) {
    namespace M = HotKeyModifier;
    // The German layout trades the Y and Z positions and types ü beside P.
    const KeyText german = [](std::uint32_t keyCode) -> std::optional<std::string> {
        if (keyCode == 0x10) return "z";
        if (keyCode == 0x06) return "y";
        if (keyCode == 0x21) return "ü";
        return usLayoutKeyText(keyCode);
    };
    struct Case {
        const char* name;
        HotKeySpec spec;
        KeyText keyText;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"recorded letter", {0x28, M::control | M::option, "⌃⌥K"}, usLayoutKeyText, "Ctrl+Alt+K"},
        {"all four in fixed order",
         {0x0C, M::command | M::shift | M::option | M::control, "⌃⌥⇧⌘Q"},
         usLayoutKeyText,
         "Ctrl+Alt+Shift+Super+Q"},
        {"arrow", {123, M::command, "⌘←"}, usLayoutKeyText, "Super+Left"},
        {"page down", {121, M::shift, "⇧⇟"}, usLayoutKeyText, "Shift+Page Down"},
        {"return", {36, M::control, "⌃↩"}, usLayoutKeyText, "Ctrl+Return"},
        {"function key", {111, 0, "F12"}, usLayoutKeyText, "F12"},
        {"escape", {0x35, M::control, "⌃key 0x35"}, usLayoutKeyText, "Ctrl+Escape"},
        {"keypad digit", {0x53, M::control, "⌃key 0x53"}, usLayoutKeyText, "Ctrl+Keypad 1"},
        {"keypad enter", {0x4C, M::option, "⌥key 0x4C"}, usLayoutKeyText, "Alt+Keypad Enter"},
        {"modifiers from the mask, not the text", {0x12, M::control, "⌘1"}, usLayoutKeyText, "Ctrl+1"},
        {"hand-written shown text", {0x12, M::control | M::option, "Ctrl+Alt+1"}, usLayoutKeyText, "Ctrl+Alt+1"},
        {"empty stored text", {0x13, M::control | M::option, ""}, usLayoutKeyText, "Ctrl+Alt+2"},
        {"mistyped stored text", {0x14, M::control | M::option, "⌃⌥X"}, usLayoutKeyText, "Ctrl+Alt+3"},
        {"recorded under the US layout, shown under German", {0x10, M::control, "⌃Y"}, german, "Ctrl+Z"},
        {"non-ASCII key text", {0x21, M::control, "⌃["}, german, "Ctrl+Ü"},
        {"key that types nothing", {0x0A, M::option, "⌥§"}, usLayoutKeyText, "Alt+key 0xA"},
        {"no layout at all", {0x00, M::option, "⌥A"}, KeyText{}, "Alt+key 0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spec.shownText(c.keyText), c.shown);
    }
}

}  // namespace
}  // namespace pivora

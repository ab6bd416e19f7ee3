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

// The interface names the keys as the desktop does; the stored text keeps its symbols.
TEST(HotKeySpecTest, TheShownTextNamesTheModifiersAndTheKey) {
    namespace M = HotKeyModifier;
    struct Case {
        const char* name;
        HotKeySpec spec;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"recorded letter", {0x28, M::control | M::option, "⌃⌥K"}, "Ctrl+Alt+K"},
        {"all four in fixed order",
         {0x0C, M::command | M::shift | M::option | M::control, "⌃⌥⇧⌘Q"},
         "Ctrl+Alt+Shift+Super+Q"},
        {"arrow", {123, M::command, "⌘←"}, "Super+Left"},
        {"page down", {121, M::shift, "⇧⇟"}, "Shift+Page Down"},
        {"return", {36, M::control, "⌃↩"}, "Ctrl+Return"},
        {"function key", {111, 0, "F12"}, "F12"},
        {"modifiers from the mask, not the text", {0x12, M::control, "⌘1"}, "Ctrl+1"},
        {"hand-written text without symbols", {0x12, M::control | M::option, "1"}, "Ctrl+Alt+1"},
        {"no key text", {0x32, M::option, ""}, "Alt+key 0x32"},
        {"non-ASCII key text", {0x21, M::control, "⌃Ü"}, "Ctrl+Ü"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spec.shownText(), c.shown);
    }
}

}  // namespace
}  // namespace pivora

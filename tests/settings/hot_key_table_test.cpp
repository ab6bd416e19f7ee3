// The saved shortcut table: its JSON text and the rule that one bad entry discards it all.
#include "settings/hot_key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

using A = HotKeyAction;

// Each entry sits under its action's raw value written as text, so leftNext, with raw value 3,
// becomes "3". The comparison is on exact text, so a change in field order or spacing fails it. An
// empty table gives {} and not an empty text, which decoding refuses.
TEST(HotKeyTableTest, EncodesEachSpecWithItsKeysInOrder) {
    const HotKeyTable table{{A::leftNext, HotKeySpec{123, 256, "⌘←"}}};
    EXPECT_EQ(encodeHotKeyTable(table), R"({"3":{"keyCode":123,"modifiers":256,"display":"⌘←"}})");
    EXPECT_EQ(encodeHotKeyTable({}), "{}");
}

TEST(HotKeyTableTest, EveryActionSurvivesARoundTrip) {
    HotKeyTable table;
    for (const A action : A::allCases()) {
        // The raw value feeds all three fields, so no two entries are equal and a mix-up between
        // actions would show. Action 3 gets key code 3, modifiers 0x300 and "key 3".
        const auto n = static_cast<std::uint32_t>(action.rawValue());
        table.emplace(action, HotKeySpec{n, 0x100 * n, "key " + std::to_string(n)});
    }
    // The loop has already filled this action, and emplace would leave that entry in place.
    // 0xFFFFFFFF is the largest key code that fits in 32 bits.
    table.insert_or_assign(A::monitorPrev, HotKeySpec{0xFFFFFFFF, 0x1B00, "⌃⌥⇧⌘F12"});
    EXPECT_EQ(decodeHotKeyTable(encodeHotKeyTable(table)), table);
}

TEST(HotKeyTableTest, KeysThatNameNoActionAreSkippedOneByOne) {
    const std::string spec = R"({"keyCode":1,"modifiers":256,"display":"⌘S"})";
    // Every key carries the same valid spec, so only the key itself can be the reason an entry is
    // dropped.
    const std::string text =
        R"({"0":)" + spec + R"(,"13":)" + spec + R"(,"x":)" + spec + R"(,"-3":)" + spec + R"(,"3":)" + spec + "}";
    EXPECT_EQ(decodeHotKeyTable(text), (HotKeyTable{{A::leftNext, HotKeySpec{1, 256, "⌘S"}}}));
}

TEST(HotKeyTableTest, ExtraKeysInsideASpecAreIgnored) {
    EXPECT_EQ(decodeHotKeyTable(R"({"1":{"keyCode":2,"modifiers":0,"display":"D","note":true}})"),
              (HotKeyTable{{A::registerLeft, HotKeySpec{2, 0, "D"}}}));
}

TEST(HotKeyTableTest, OneUnreadableEntryDiscardsTheWholeTable) {
    // A valid entry comes first in most cases, to show that entries already read are given up too.
    const std::string good = R"("4":{"keyCode":1,"modifiers":0,"display":"S"})";
    struct Case {
        const char* name;
        std::string text;
    };
    // 4294967296 is one more than a 32-bit number can hold. The case under "99" shows that a spec
    // is checked even when its key names no action.
    const std::vector<Case> cases{
        {"missing display", "{" + good + R"(,"3":{"keyCode":123,"modifiers":256}})"},
        {"display not text", "{" + good + R"(,"3":{"keyCode":123,"modifiers":256,"display":5}})"},
        {"key code as text", "{" + good + R"(,"3":{"keyCode":"123","modifiers":256,"display":"x"}})"},
        {"negative modifiers", "{" + good + R"(,"3":{"keyCode":123,"modifiers":-1,"display":"x"}})"},
        {"key code beyond 32 bits", "{" + good + R"(,"3":{"keyCode":4294967296,"modifiers":0,"display":"x"}})"},
        {"key code with a fraction", "{" + good + R"(,"3":{"keyCode":1.5,"modifiers":0,"display":"x"}})"},
        {"spec not an object", "{" + good + R"(,"3":[123,256,"x"]})"},
        {"bad entry under a skipped key", "{" + good + R"(,"99":{"keyCode":1}})"},
        {"top level is a list", "[]"},
        {"not JSON", "{" + good},
        {"empty text", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failure is an empty optional, which callers can tell apart from a valid table without
        // entries.
        EXPECT_FALSE(decodeHotKeyTable(c.text));
    }
}

}  // namespace
}  // namespace pivora

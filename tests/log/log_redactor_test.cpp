// Title masking: the three places a title may stand, title fields, the title register and its
// order, and the indexed masking against the plain loop it must match.
#include "log/log_redactor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pivora {
namespace {

struct MaskCase {
    const char* name;
    std::string message;
    std::string expected;
};

// Both masking paths must give the expected text.
void expectMasks(const LogRedactor& redactor, const MaskCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redactor.sanitize(c.message), c.expected);
    EXPECT_EQ(redactor.sanitizeByReference(c.message), c.expected);
}

TEST(LogRedactor, MasksKnownTitlesOnlyAfterEmDashesAndBetweenQuotes) {
    LogRedactor redactor;
    redactor.remember("Inbox");
    redactor.remember("Report");
    redactor.remember("Report 2024");
    const MaskCase cases[] = {
        {"after an em dash", "FOCUS: Mail — Inbox", "FOCUS: Mail — ‹title›"},
        {"between double quotes", "SWITCH #3 \"Inbox\" CG#77", "SWITCH #3 \"‹title›\" CG#77"},
        {"every occurrence", "A — Inbox \"Inbox\" — Inbox", "A — ‹title› \"‹title›\" — ‹title›"},
        {"elsewhere untouched", "Inbox has 3 unread", "Inbox has 3 unread"},
        {"opening quote only", "SEEN \"Inbox CG#1", "SEEN \"Inbox CG#1"},
        {"em dash without blanks", "A—Inbox", "A—Inbox"},
        {"other case untouched", "A — inbox", "A — inbox"},
        {"the longer title first", "REGISTER — Report 2024", "REGISTER — ‹title›"},
        {"the shorter one still alone", "REGISTER — Report, \"Report 2024\"", "REGISTER — ‹title›, \"‹title›\""},
        {"a known title as a prefix", "A — Inboxes", "A — ‹title›es"},
        {"no anchor at all", "PLAIN Inbox Report 2024", "PLAIN Inbox Report 2024"},
    };
    for (const MaskCase& c : cases) expectMasks(redactor, c);
}

TEST(LogRedactor, MasksTitleFieldsWhetherKnownOrNot) {
    const LogRedactor redactor;
    const MaskCase cases[] = {
        {"ends at AX resolve", "DRAG title=\"Secret\" AX resolve=ok", "DRAG title=\"‹title›\" AX resolve=ok"},
        {"ends at target element", "DRAG title=\"Secret\" (= target element)",
         "DRAG title=\"‹title›\" (= target element)"},
        {"ends at a window number", "SCAN title=\"Secret\" CG#12 pid=3", "SCAN title=\"‹title›\" CG#12 pid=3"},
        {"earliest terminator wins", "X title=\"a\" CG#1 b\" AX resolve=c",
         "X title=\"‹title›\" CG#1 b\" AX resolve=c"},
        {"runs to the end of the line", "X title=\"Secret tail", "X title=\"‹title›\""},
        {"a closing quote is no terminator", "X title=\"Secret\" rest", "X title=\"‹title›\""},
        {"empty value", "X title=\"\" CG#4", "X title=\"‹title›\" CG#4"},
        {"every field", "A title=\"one\" CG#1 B title=\"two\" AX resolve=x",
         "A title=\"‹title›\" CG#1 B title=\"‹title›\" AX resolve=x"},
        {"a key inside a value is part of it", "A title=\"x title=\"y\" CG#2", "A title=\"‹title›\" CG#2"},
        {"key without a quote", "A title=Secret CG#1", "A title=Secret CG#1"},
    };
    for (const MaskCase& c : cases) expectMasks(redactor, c);
    EXPECT_EQ(LogRedactor::redactQuotedTitleFields("A title=\"Secret\" CG#1"), "A title=\"‹title›\" CG#1");
}

TEST(LogRedactor, IgnoresEmptyTitles) {
    LogRedactor redactor(1);
    redactor.remember("Inbox");
    redactor.remember("");
    expectMasks(redactor, {"empty quotes stay", "A \"\" — B", "A \"\" — B"});
    expectMasks(redactor, {"the one title is still held", "A — Inbox", "A — ‹title›"});
}

TEST(LogRedactor, ForgetsTheLeastRecentlyRegisteredBeyondItsCapacity) {
    LogRedactor redactor;
    for (int i = 0; i <= 4096; ++i) redactor.remember("Window " + std::to_string(i));
    expectMasks(redactor, {"first title forgotten", "A — Window 0", "A — Window 0"});
    expectMasks(redactor, {"second title held", "A — Window 1", "A — ‹title›"});
    expectMasks(redactor, {"newest title held", "A — Window 4096", "A — ‹title›"});
}

TEST(LogRedactor, RegisteringAgainMakesATitleTheMostRecent) {
    LogRedactor redactor(2);
    redactor.remember("Old");
    redactor.remember("Middle");
    redactor.remember("Old");
    redactor.remember("New");
    expectMasks(redactor, {"re-registered title kept", "A — Old", "A — ‹title›"});
    expectMasks(redactor, {"least recent forgotten", "A — Middle", "A — Middle"});
}

// Two titles of one length whose quoted occurrences overlap: whichever masks first wins.
TEST(LogRedactor, TitlesOfEqualLengthMaskInOrderOfFirstRegistration) {
    const std::string message = "SWITCH \"ab\"cd\"ef\"";
    {
        LogRedactor redactor;
        redactor.remember("ab\"cd");
        redactor.remember("cd\"ef");
        redactor.remember("ab\"cd");  // registering again does not move it
        expectMasks(redactor, {"first registered first", message, "SWITCH \"‹title›\"ef\""});
    }
    {
        LogRedactor redactor;
        redactor.remember("cd\"ef");
        redactor.remember("ab\"cd");
        expectMasks(redactor, {"other order", message, "SWITCH \"ab\"‹title›\""});
    }
}

// Order is by characters, not bytes: the title with more bytes but fewer characters goes last.
TEST(LogRedactor, OrdersTitlesByCharactersNotBytes) {
    const std::string accented = "cd\"e\u0301\u0301";  // 4 characters, 8 bytes
    LogRedactor redactor;
    redactor.remember(accented);
    redactor.remember("ab\"cd");  // 5 characters, 5 bytes
    expectMasks(redactor, {"characters decide", "X \"ab\"cd\"e\u0301\u0301\"", "X \"‹title›\"e\u0301\u0301\""});
}

// Random titles built from the fragments that make masking hard, and random messages made of
// those titles and fragments: the indexed masking must equal the plain loop on every one.
class MaskingProperty : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MaskingProperty, IndexedMaskingEqualsThePlainLoop) {
    const std::vector<std::string> fragments = {"Inbox",          "Report", " 2024",   "\"", " — ", "\\", " CG#",
                                                "‹title›",        "é",      "e\u0301", "x",  "—",   " ",  "title=\"",
                                                "\" AX resolve=", "ab"};
    std::mt19937 random(20240611u + static_cast<unsigned>(GetParam()));
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto fragmentsText = [&](std::size_t most) {
        std::string text;
        for (std::size_t n = 1 + pick(most); n > 0; --n) text += fragments[pick(fragments.size())];
        return text;
    };

    LogRedactor redactor(GetParam());
    std::vector<std::string> titles;
    const auto newTitle = [&]() -> std::string {
        if (titles.empty() || pick(3) == 0) return fragmentsText(4);
        const std::string& other = titles[pick(titles.size())];
        switch (pick(4)) {
            case 0: return other + fragmentsText(2);  // holds another title
            case 1: return fragmentsText(2) + other;
            case 2: return other.substr(0, 1 + pick(other.size()));  // held by another (may cut a character)
            default: return other;                                   // registered again
        }
    };
    const auto message = [&] {
        std::string text = "SWITCH";
        for (std::size_t n = 1 + pick(8); n > 0; --n) {
            const std::string title = titles[pick(titles.size())];
            switch (pick(5)) {
                case 0: text += " — " + title; break;
                case 1: text += " \"" + title + "\""; break;
                case 2: text += " title=\"" + title + "\" CG#1"; break;
                case 3: text += title; break;
                default: text += fragmentsText(3); break;
            }
        }
        return text;
    };

    for (int round = 0; round < 3000; ++round) {
        titles.push_back(newTitle());
        redactor.remember(titles.back());
        const std::string line = message();
        ASSERT_EQ(redactor.sanitize(line), redactor.sanitizeByReference(line)) << "message: " << line;
    }
}

// Capacities that evict all the time, now and then, and never.
INSTANTIATE_TEST_SUITE_P(Capacities, MaskingProperty, ::testing::Values(8, 64, 4096));

}  // namespace
}  // namespace pivora

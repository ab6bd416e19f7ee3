// Title masking: the three places a title may stand, title fields, the title register and its
// order, titles longer than the trie indexes, and the indexed masking against the plain loop
// it must match.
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

// The trie holds only the first indexedPrefixBytes bytes of a title; the rest is compared at
// the match. Here the indexed bytes end inside the "é" and every long title shares them.
TEST(LogRedactor, TellsApartTitlesThatShareTheIndexedPrefix) {
    const std::size_t indexed = LogRedactor::indexedPrefixBytes;
    const std::string stem = std::string(indexed - 1, '~') + "é";
    // beta is a prefix of betaDraft and of betaFinal, which is registered last and comes right
    // after betaDraft in byte order.
    const std::string alpha = stem + " alpha", beta = stem + " beta";
    const std::string betaDraft = beta + "\" draft", betaFinal = beta + "\" final";
    const std::string exact(indexed, '#');  // exactly the indexed length, a prefix of the next
    const std::string exactAndMore = exact + "#";
    LogRedactor redactor;
    for (const std::string& title : {betaDraft, alpha, beta, exactAndMore, exact, betaFinal}) redactor.remember(title);
    const MaskCase cases[] = {
        {"one long title", "A — " + alpha, "A — ‹title›"},
        {"another with the same indexed bytes", "A \"" + beta + "\"", "A \"‹title›\""},
        {"the longer of two, one a prefix of the other", "A — " + betaDraft, "A — ‹title›"},
        {"the shorter of them, then other text", "A — " + beta + ", final", "A — ‹title›, final"},
        {"the shorter where the longer starts too", "A \"" + beta + "\" draft 2", "A \"‹title›\" draft 2"},
        {"the same, the longer one registered last", "A \"" + beta + "\" final cut", "A \"‹title›\" final cut"},
        {"both, each in its place", "A — " + betaDraft + " \"" + beta + "\"", "A — ‹title› \"‹title›\""},
        {"different after the indexed bytes", "A — " + stem + " gamma", "A — " + stem + " gamma"},
        {"a long title cut short", "A — " + stem + " alph", "A — " + stem + " alph"},
        {"the indexed bytes alone", "A \"" + stem.substr(0, indexed) + "\"", "A \"" + stem.substr(0, indexed) + "\""},
        {"a title of the indexed length", "A \"" + exact + "\"", "A \"‹title›\""},
        {"the one a byte longer", "A — " + exactAndMore + "#", "A — ‹title›#"},
        {"the indexed-length title, then other text", "A — " + exact + " and more", "A — ‹title› and more"},
    };
    for (const MaskCase& c : cases) expectMasks(redactor, c);
}

// Forgetting one of two titles with the same indexed bytes keeps the other, whichever of the
// two comes first in byte order; forgetting the middle one of three long titles, each a prefix
// of the next, keeps the two around it.
TEST(LogRedactor, ForgettingATitleKeepsTheOthersWithTheSameIndexedPrefix) {
    const std::string stem(LogRedactor::indexedPrefixBytes, '~');
    const std::string first = stem + " alpha", second = stem + " beta";
    for (const bool firstForgotten : {true, false}) {
        SCOPED_TRACE(firstForgotten ? "first in byte order forgotten" : "second in byte order forgotten");
        const std::string& forgotten = firstForgotten ? first : second;
        const std::string& kept = firstForgotten ? second : first;
        LogRedactor redactor(2);
        redactor.remember(forgotten);
        redactor.remember(kept);
        redactor.remember("Other");
        expectMasks(redactor, {"forgotten", "A — " + forgotten, "A — " + forgotten});
        expectMasks(redactor, {"kept", "A — " + kept, "A — ‹title›"});
        redactor.remember(kept);
        redactor.remember(forgotten);  // back beside the other, "Other" forgotten instead
        expectMasks(redactor,
                    {"remembered again", "A — " + forgotten + " \"" + kept + "\"", "A — ‹title› \"‹title›\""});
    }
    const std::string inner = stem + " a", middle = inner + " b", outer = middle + " c";
    LogRedactor redactor(3);
    for (const std::string& title : {middle, inner, outer, std::string("Other")}) redactor.remember(title);
    expectMasks(redactor, {"the middle one forgotten", "A — " + middle + " d", "A — ‹title› b d"});
    expectMasks(redactor, {"the outer one kept", "A — " + outer, "A — ‹title›"});
}

// However long the titles, the trie holds at most indexedPrefixBytes nodes for each.
TEST(LogRedactor, IndexesABoundedPrefixOfEachTitle) {
    LogRedactor redactor;
    for (int i = 0; i < 64; ++i) redactor.remember(std::to_string(i) + " " + std::string(4096, 'x'));
    EXPECT_LE(redactor.indexNodeCount(), 1 + 64 * LogRedactor::indexedPrefixBytes);
    expectMasks(redactor, {"a long title", "A — 7 " + std::string(4096, 'x'), "A — ‹title›"});
    expectMasks(redactor, {"a byte short", "A — 7 " + std::string(4095, 'x'), "A — 7 " + std::string(4095, 'x')});
}

// Random titles built from the fragments that make masking hard, and random messages made of
// those titles and fragments: the indexed masking must equal the plain loop on every one.
void expectIndexedMaskingEqualsThePlainLoop(std::size_t capacity, const std::vector<std::string>& fragments) {
    std::mt19937 random(20240611u + static_cast<unsigned>(capacity));
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto fragmentsText = [&](std::size_t most) {
        std::string text;
        for (std::size_t n = 1 + pick(most); n > 0; --n) text += fragments[pick(fragments.size())];
        return text;
    };

    LogRedactor redactor(capacity);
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

class MaskingProperty : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MaskingProperty, IndexedMaskingEqualsThePlainLoop) {
    expectIndexedMaskingEqualsThePlainLoop(
        GetParam(), {"Inbox", "Report", " 2024", "\"", " — ", "\\", " CG#", "‹title›", "é", "e\u0301", "x", "—", " ",
                     "title=\"", "\" AX resolve=", "ab"});
}

// Titles longer than the trie indexes, most of them sharing its indexed bytes (which end inside
// the "é" of the stem), some cut short inside or just past them.
TEST_P(MaskingProperty, IndexedMaskingEqualsThePlainLoopForLongTitles) {
    const std::string stem = std::string(LogRedactor::indexedPrefixBytes - 1, '~') + "é";
    expectIndexedMaskingEqualsThePlainLoop(GetParam(), {stem, stem, stem.substr(0, LogRedactor::indexedPrefixBytes - 2),
                                                        "~", "\"", " — ", "‹title›", "é", "x", " ", "title=\"", "ab"});
}

// Capacities that evict all the time, now and then, and never.
INSTANTIATE_TEST_SUITE_P(Capacities, MaskingProperty, ::testing::Values(8, 64, 4096));

}  // namespace
}  // namespace pivora

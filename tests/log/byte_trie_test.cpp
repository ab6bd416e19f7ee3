// The prefix tree behind title lookup: prefix walks, and erasing that frees what it used.
#include "log/byte_trie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivora {
namespace {

std::vector<std::string> prefixesOf(const ByteTrie<std::string>& trie, std::string_view text) {
    std::vector<std::string> found;
    trie.forEachPrefixOf(text, [&](const std::string& value) { found.push_back(value); });
    return found;
}

TEST(ByteTrie, FindsEveryKeyThatStartsTheTextShortestFirst) {
    const std::string report = "Report", report2024 = "Report 2024", rep = "Rep";
    ByteTrie<std::string> trie;
    trie.insert(report2024, &report2024);
    trie.insert(report, &report);
    trie.insert(rep, &rep);
    EXPECT_EQ(prefixesOf(trie, "Report 2024 — Editor"), (std::vector<std::string>{"Rep", "Report", "Report 2024"}));
    EXPECT_EQ(prefixesOf(trie, "Report 20"), (std::vector<std::string>{"Rep", "Report"}));
    EXPECT_TRUE(prefixesOf(trie, "Re").empty());
    EXPECT_TRUE(prefixesOf(trie, "xReport").empty());
}

TEST(ByteTrie, ErasingKeepsOtherKeysAndFreesUnusedNodes) {
    const std::string a = "ab", b = "abcd", c = "abxy";
    ByteTrie<std::string> trie;
    trie.insert(a, &a);
    trie.insert(b, &b);
    trie.insert(c, &c);
    EXPECT_EQ(trie.nodeCount(), 7u);  // root, a, b, c, d, x, y

    trie.erase("abcd");
    EXPECT_EQ(trie.nodeCount(), 5u);
    EXPECT_EQ(prefixesOf(trie, "abcd"), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(prefixesOf(trie, "abxy"), (std::vector<std::string>{"ab", "abxy"}));

    trie.erase("ab");  // an inner node stays while a longer key passes through it
    EXPECT_EQ(trie.nodeCount(), 5u);
    EXPECT_EQ(prefixesOf(trie, "abxy"), (std::vector<std::string>{"abxy"}));

    trie.erase("abz");  // unknown keys change nothing
    trie.erase("abxy");
    EXPECT_EQ(trie.nodeCount(), 1u);

    trie.insert(b, &b);  // freed nodes are reused
    EXPECT_EQ(trie.nodeCount(), 5u);
    EXPECT_EQ(prefixesOf(trie, "abcde"), (std::vector<std::string>{"abcd"}));
}

}  // namespace
}  // namespace pivora

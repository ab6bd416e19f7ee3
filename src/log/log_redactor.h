// The process-wide title redactor: window titles the program has read are masked in log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/byte_trie.h"

namespace pivora {

class LogRedactor {
public:
    static constexpr std::size_t defaultCapacity = 4096;
    // The trie holds titles up to this many bytes, and of longer titles only their first
    // this many bytes: its size is bounded per title, however long the titles are.
    static constexpr std::size_t indexedPrefixBytes = 16;

    // The redactor used by the log and by every title reader; lives until the process ends.
    static LogRedactor& shared();

    explicit LogRedactor(std::size_t capacity = defaultCapacity);
    LogRedactor(const LogRedactor&) = delete;
    LogRedactor& operator=(const LogRedactor&) = delete;

    // Registers a window title; any thread. Empty titles are ignored; ill-formed UTF-8 is
    // stored as the log will see it (each bad sequence as U+FFFD). A title already known
    // becomes the most recent; beyond the capacity the least recent one is forgotten.
    void remember(std::string_view title);

    // The message with every known title masked where it follows " — " or stands between
    // double quotes (longest titles first, so a title inside a longer one cannot break the
    // longer one's mask), then with every title="..." field masked. Any thread.
    std::string sanitize(std::string_view message) const;

    // The plain masking loop that `sanitize` must match byte for byte: every known title,
    // longest first, tried against the whole message. Kept for tests and the benchmark.
    std::string sanitizeByReference(std::string_view message) const;

    // Masks the value of every title="..." field, known title or not. The value ends at the
    // first `" AX resolve=`, `" (= target element)` or `" CG#`, else at the end of the text.
    static std::string redactQuotedTitleFields(std::string_view text);

    // Nodes of the title trie, its root included: at most indexedPrefixBytes per title.
    std::size_t indexNodeCount() const;

private:
    // Masking order: longer titles first; of equal length, the earlier registered first.
    struct OrderKey {
        std::size_t length;
        std::uint64_t sequence;
        bool operator<(const OrderKey& other) const {
            return length != other.length ? length > other.length : sequence < other.sequence;
        }
    };
    // A long title has indexedPrefixBytes bytes or more.
    struct Title;
    using Entry = std::pair<const std::string, Title>;
    struct Title {
        OrderKey key;
        std::list<const std::string*>::iterator recency;
        const Entry* longestPrefix = nullptr;  // the longest long title that starts this one
    };
    struct Candidate {
        OrderKey key;
        const std::string* title;
    };
    using Titles = std::map<std::string, Title, std::less<>>;  // in byte order

    void forget(const std::string& title);
    // Points the trie's `key` (a title's first indexedPrefixBytes bytes, or all of a shorter
    // title) at the titles it stands for, or removes it when it stands for none any more.
    void updateIndex(std::string_view key);
    // Sets the longestPrefix of a title just added and of the titles it now is the longest
    // prefix of; hands a title's longestPrefix to the titles that point at it, before it goes.
    void linkPrefixes(Titles::iterator title);
    void unlinkPrefixes(Titles::iterator title);
    // `entry` or the first of the long titles that start it, longest first, with at most
    // `length` bytes; null if there is none.
    static const Entry* longestPrefixWithin(const Entry* entry, std::size_t length);
    // Calls `visit(const Entry&)` for each long title that is a prefix of `text`.
    template <typename Visit>
    void forEachLongTitleStarting(std::string_view text, Visit&& visit) const;
    // Known titles that start right after a double quote or a " — " in `text` and come after
    // `after` in masking order, in that order.
    std::vector<Candidate> candidatesIn(const std::string& text, const OrderKey* after) const;

    mutable std::mutex mutex_;
    const std::size_t capacity_;
    std::uint64_t nextSequence_ = 0;
    Titles titles_;
    std::map<OrderKey, const std::string*> order_;
    std::list<const std::string*> recency_;  // least recently registered first
    // A title shorter than indexedPrefixBytes under itself; the titles that start with the
    // same indexedPrefixBytes bytes, adjacent in titles_, under those bytes, pointing at the
    // first of them.
    ByteTrie<Entry> trie_;
};

}  // namespace pivora

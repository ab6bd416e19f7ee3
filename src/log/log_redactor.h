// The process-wide title redactor: window titles the program has read are masked in log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "log/byte_trie.h"

namespace pivora {

class LogRedactor {
public:
    static constexpr std::size_t defaultCapacity = 4096;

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

private:
    // Masking order: longer titles first; of equal length, the earlier registered first.
    struct OrderKey {
        std::size_t length;
        std::uint64_t sequence;
        bool operator<(const OrderKey& other) const {
            return length != other.length ? length > other.length : sequence < other.sequence;
        }
    };
    struct Title {
        OrderKey key;
        std::list<const std::string*>::iterator recency;
    };
    struct Candidate {
        OrderKey key;
        const std::string* title;
    };

    void forget(const std::string& title);
    // Known titles that start right after a double quote or a " — " in `text` and come after
    // `after` in masking order, in that order.
    std::vector<Candidate> candidatesIn(const std::string& text, const OrderKey* after) const;

    mutable std::mutex mutex_;
    const std::size_t capacity_;
    std::uint64_t nextSequence_ = 0;
    std::unordered_map<std::string, Title> titles_;
    std::map<OrderKey, const std::string*> order_;
    std::list<const std::string*> recency_;  // least recently registered first
    ByteTrie<std::pair<const std::string, Title>> trie_;
};

}  // namespace pivora

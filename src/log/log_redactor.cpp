// Title masking for log lines.
#include "log/log_redactor.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "log/utf8_text.h"

namespace pivora {

namespace {

constexpr std::string_view placeholder = "‹title›";
constexpr std::string_view emDash = " — ";
constexpr std::string_view dashedPlaceholder = " — ‹title›";
constexpr std::string_view quotedPlaceholder = "\"‹title›\"";
constexpr std::string_view titleKey = "title=\"";
constexpr std::array<std::string_view, 3> titleFieldEnds = {"\" AX resolve=", "\" (= target element)", "\" CG#"};

// Replaces every non-overlapping occurrence, left to right; says whether there was one.
bool replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (; at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    out.append(text, start);
    text = std::move(out);
    return true;
}

// One title's masking step, the same for both masking paths; says whether the text changed.
bool maskTitle(std::string& text, const std::string& title) {
    std::string pattern;
    pattern.reserve(emDash.size() + title.size());
    pattern.append(emDash).append(title);
    const bool dashed = replaceAll(text, pattern, dashedPlaceholder);
    pattern.assign(1, '"').append(title).push_back('"');
    const bool quoted = replaceAll(text, pattern, quotedPlaceholder);
    return dashed || quoted;
}

// The only places a title can be masked begin right after a double quote or a " — ".
template <typename Visit>
void forEachAnchor(const std::string& text, Visit&& visit) {
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) visit(at + 1);
    for (std::size_t at = text.find(emDash); at != std::string::npos; at = text.find(emDash, at + 1))
        visit(at + emDash.size());
}

std::size_t commonPrefixLength(std::string_view a, std::string_view b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// The trie key of a title: all of it, or its first indexedPrefixBytes bytes.
std::string_view indexKey(const std::string& title) {
    return std::string_view(title).substr(0, LogRedactor::indexedPrefixBytes);
}

}  // namespace

LogRedactor& LogRedactor::shared() {
    // Never destroyed: the log thread may still sanitise while the process exits.
    static LogRedactor* const redactor = new LogRedactor();
    return *redactor;
}

LogRedactor::LogRedactor(std::size_t capacity) : capacity_(capacity) {}

void LogRedactor::remember(std::string_view rawTitle) {
    if (rawTitle.empty()) return;
    std::string title = validUtf8(rawTitle);
    const std::size_t length = perceivedLength(title);
    std::lock_guard lock(mutex_);
    if (const auto known = titles_.find(title); known != titles_.end()) {
        recency_.splice(recency_.end(), recency_, known->second.recency);
        return;
    }
    const OrderKey key{length, nextSequence_++};
    const auto added = titles_.emplace(std::move(title), Title{key, {}}).first;
    auto& entry = *added;
    entry.second.recency = recency_.insert(recency_.end(), &entry.first);
    order_.emplace(key, &entry.first);
    linkPrefixes(added);
    updateIndex(indexKey(entry.first));
    if (titles_.size() > capacity_) forget(*recency_.front());
}

void LogRedactor::forget(const std::string& title) {
    const auto entry = titles_.find(title);
    const std::string key(indexKey(title));
    order_.erase(entry->second.key);
    recency_.erase(entry->second.recency);
    unlinkPrefixes(entry);
    titles_.erase(entry);
    updateIndex(key);
}

void LogRedactor::updateIndex(std::string_view key) {
    const auto first = titles_.lower_bound(key);
    const bool standsForOne = first != titles_.end() && first->first.starts_with(key) &&
                              (key.size() == indexedPrefixBytes || first->first.size() == key.size());
    if (standsForOne) trie_.insert(key, &*first);
    else trie_.erase(key);
}

std::size_t LogRedactor::indexNodeCount() const {
    std::lock_guard lock(mutex_);
    return trie_.nodeCount();
}

// In byte order the titles that start a text come right after it, one run, and every title
// that starts a text is a prefix of every title from itself to the last one not above that
// text. So the long titles that start a text are the last title not above it and the titles
// in its chain of longestPrefix, as far as they share bytes with the text.
template <typename Visit>
void LogRedactor::forEachLongTitleStarting(std::string_view text, Visit&& visit) const {
    const auto after = titles_.upper_bound(text);
    if (after == titles_.begin()) return;
    const Entry& last = *std::prev(after);
    for (const Entry* title = longestPrefixWithin(&last, commonPrefixLength(last.first, text)); title != nullptr;
         title = title->second.longestPrefix)
        visit(*title);
}

const LogRedactor::Entry* LogRedactor::longestPrefixWithin(const Entry* entry, std::size_t length) {
    while (entry != nullptr && entry->first.size() > length) entry = entry->second.longestPrefix;
    return entry != nullptr && entry->first.size() >= indexedPrefixBytes ? entry : nullptr;
}

void LogRedactor::linkPrefixes(Titles::iterator title) {
    const std::string& text = title->first;
    if (text.size() < indexedPrefixBytes) return;
    if (title != titles_.begin()) {
        // The long titles that start this one start the title before it too.
        const Entry& before = *std::prev(title);
        title->second.longestPrefix = longestPrefixWithin(&before, commonPrefixLength(before.first, text));
    }
    for (auto next = std::next(title); next != titles_.end() && next->first.starts_with(text); ++next) {
        const Entry*& longest = next->second.longestPrefix;
        if (longest == nullptr || longest->first.size() < text.size()) longest = &*title;
    }
}

void LogRedactor::unlinkPrefixes(Titles::iterator title) {
    const std::string& text = title->first;
    if (text.size() < indexedPrefixBytes) return;
    for (auto next = std::next(title); next != titles_.end() && next->first.starts_with(text); ++next)
        if (next->second.longestPrefix == &*title) next->second.longestPrefix = title->second.longestPrefix;
}

std::vector<LogRedactor::Candidate> LogRedactor::candidatesIn(const std::string& text, const OrderKey* after) const {
    std::vector<Candidate> found;
    const auto add = [&](const Entry& entry) {
        if (after == nullptr || *after < entry.second.key) found.push_back({entry.second.key, &entry.first});
    };
    forEachAnchor(text, [&](std::size_t anchor) {
        const std::string_view rest = std::string_view(text).substr(anchor);
        // The trie gives the short titles themselves; where it holds a long title's indexed
        // bytes, the long titles that start here are looked up in byte order.
        trie_.forEachPrefixOf(rest, [&](const Entry& entry) {
            if (entry.first.size() < indexedPrefixBytes) add(entry);
            else forEachLongTitleStarting(rest, add);
        });
    });
    const auto inOrder = [](const Candidate& a, const Candidate& b) { return a.key < b.key; };
    const auto same = [](const Candidate& a, const Candidate& b) { return a.title == b.title; };
    std::sort(found.begin(), found.end(), inOrder);
    found.erase(std::unique(found.begin(), found.end(), same), found.end());
    return found;
}

std::string LogRedactor::sanitize(std::string_view message) const {
    // The reference loop changes the text only where a title follows an anchor, so trying
    // just those titles, in the same order, gives the same result. A change can bring new
    // text after an anchor (a title holding the placeholder), so the candidates that remain
    // are looked up again after every change. The lock is held throughout: the trie must not
    // change under the walk, and a masking takes microseconds.
    std::string text(message);
    {
        std::lock_guard lock(mutex_);
        std::vector<Candidate> pending = candidatesIn(text, nullptr);
        for (std::size_t i = 0; i < pending.size();) {
            const Candidate current = pending[i];
            if (maskTitle(text, *current.title)) {
                pending = candidatesIn(text, &current.key);
                i = 0;
            } else {
                ++i;
            }
        }
    }
    return redactQuotedTitleFields(text);
}

std::string LogRedactor::sanitizeByReference(std::string_view message) const {
    std::string text(message);
    if (text.find(emDash) == std::string::npos && text.find('"') == std::string::npos)
        return redactQuotedTitleFields(text);
    std::vector<std::string> longestFirst;
    {
        std::lock_guard lock(mutex_);
        longestFirst.reserve(order_.size());
        for (const auto& [key, title] : order_) longestFirst.push_back(*title);
    }
    for (const std::string& title : longestFirst)
        if (text.find(title) != std::string::npos) maskTitle(text, title);
    return redactQuotedTitleFields(text);
}

std::string LogRedactor::redactQuotedTitleFields(std::string_view input) {
    std::string text(input);
    for (std::size_t key = text.find(titleKey); key != std::string::npos;) {
        const std::size_t value = key + titleKey.size();
        std::size_t end = std::string::npos;
        for (const std::string_view terminator : titleFieldEnds) end = std::min(end, text.find(terminator, value));
        if (end == std::string::npos) text.replace(value, std::string::npos, std::string(placeholder) + "\"");
        else text.replace(value, end - value, placeholder);
        key = text.find(titleKey, value + placeholder.size());
    }
    return text;
}

}  // namespace pivora

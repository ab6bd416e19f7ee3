// Title masking for log lines.
#include "log/log_redactor.h"

#include <algorithm>

namespace pivora {

namespace {

constexpr std::string_view placeholder = "‹title›";
constexpr std::string_view emDash = " — ";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

}  // namespace

LogRedactor& LogRedactor::shared() {
    static LogRedactor redactor;
    return redactor;
}

LogRedactor::LogRedactor(std::size_t capacity) : capacity_(capacity) {}

void LogRedactor::remember(std::string_view title) {
    if (title.empty()) return;
    std::lock_guard lock(mutex_);
    ++tick_;
    auto [it, inserted] = lastSeen_.insert_or_assign(std::string(title), tick_);
    (void)it;
    if (!inserted) return;
    if (lastSeen_.size() > capacity_) {
        auto oldest = std::min_element(lastSeen_.begin(), lastSeen_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        lastSeen_.erase(oldest);
    }
    longestFirst_.clear();
    for (const auto& entry : lastSeen_) longestFirst_.push_back(entry.first);
    std::stable_sort(longestFirst_.begin(), longestFirst_.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string LogRedactor::sanitize(std::string_view message) const {
    std::string text(message);
    if (text.find(emDash) == std::string::npos && text.find('"') == std::string::npos)
        return redactQuotedTitleFields(text);
    std::vector<std::string> titles;
    {
        std::lock_guard lock(mutex_);
        titles = longestFirst_;
    }
    const std::string dashed = std::string(emDash) + std::string(placeholder);
    const std::string quoted = "\"" + std::string(placeholder) + "\"";
    for (const std::string& title : titles) {
        if (text.find(title) == std::string::npos) continue;
        replaceAll(text, std::string(emDash) + title, dashed);
        replaceAll(text, "\"" + title + "\"", quoted);
    }
    return redactQuotedTitleFields(text);
}

std::string LogRedactor::redactQuotedTitleFields(std::string_view text) {
    return std::string(text);
}

}  // namespace pivora

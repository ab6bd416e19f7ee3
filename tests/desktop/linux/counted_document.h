// A text that says which save wrote it, many times over, so that a torn or mixed write is
// seen: every copy of the count must agree.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivora {

// "<count>;" `copies` times.
inline std::string countedDocument(std::int64_t count, std::size_t copies) {
    const std::string one = std::to_string(count) + ";";
    std::string document;
    document.reserve(one.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) document += one;
    return document;
}

// The count when `document` is `copies` copies of one count; none otherwise.
inline std::optional<std::int64_t> countOf(std::string_view document, std::size_t copies) {
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(document.data(), document.data() + document.size(), count);
    if (error != std::errc() || document != countedDocument(count, copies)) return std::nullopt;
    return count;
}

}  // namespace pivora

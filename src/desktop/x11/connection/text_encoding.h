// Turning the byte strings X clients store into valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pivora {

// ICCCM STRING properties (WM_NAME, WM_CLASS) are ISO 8859-1: every byte is one code point.
std::string latin1ToUtf8(std::string_view latin1);

// The text with every byte that does not start a well-formed UTF-8 sequence (overlong,
// surrogate, beyond U+10FFFF, truncated) replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// The text in the character set iconv knows by `charset` ("EUC-JP", "ISO-8859-7") as
// UTF-8, a byte that does not start a character of it replaced by U+FFFD; none when iconv
// knows no such set.
std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset);

}  // namespace pivora

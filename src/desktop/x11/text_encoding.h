// Turning the byte strings X clients store into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pivora {

// ICCCM STRING properties (WM_NAME, WM_CLASS) are ISO 8859-1: every byte is one code point.
std::string latin1ToUtf8(std::string_view latin1);

// The text with every byte that does not start a well-formed UTF-8 sequence (overlong,
// surrogate, beyond U+10FFFF, truncated) replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace pivora

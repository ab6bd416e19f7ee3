// Latin-1 and iconv conversion, and UTF-8 repair.
#include "desktop/x11/connection/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace pivora {
namespace {

// Turns byte strings in a given encoding into UTF-8. Latin-1 needs no checking, since each byte
// maps straight to a code point. Text that claims to be UTF-8 is walked one sequence at a time,
// with a length of 0 marking a byte to replace. Other character sets go through iconv, with a
// converter opened and closed within the call, so the functions share no state.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `bytes[at]`, or 0 (Unicode 15, table 3-7).
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(bytes[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // This comes before any later byte is read, since the lambda indexes the view without a bounds
    // check.
    if (at + length > bytes.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto code = std::uint8_t(c);
        if (code < 0x80) {
            out += c;
        } else {
            // 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            out += replacement;
            // One byte is skipped, not the length its lead promised, so good text after it
            // survives: E2 82 41 becomes two U+FFFD and then "A".
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, const std::string& charset) {
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == iconv_t(-1)) return std::nullopt;
    std::string out;
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
        // Appended before the result is examined: even when iconv stops on a bad byte, the buffer
        // holds what it converted ahead of it.
        out.append(buffer, std::size_t(to - buffer));
        // E2BIG only means the buffer is full; the next turn goes on from where iconv left `in`.
        if (done != std::size_t(-1) || errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a character cut short at the end: one byte is lost.
        out += replacement;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    return out;
}

}  // namespace pivora

// UTF-8 repair and character counting for log text.
#include "log/utf8_text.h"

#include <cstdint>

namespace pivora {

namespace {

// U+FFFD takes three bytes, so repaired text can be longer than its input.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr char32_t zeroWidthJoiner = 0x200D;

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // bytes consumed; for an ill-formed sequence its maximal subpart
    bool valid;
};

bool inRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Decodes one sequence at `at` by the well-formed byte table (Unicode 15, table 3-7).
Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t value = 0;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which need a
    // single byte.
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
        value = lead & 0x1F;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        value = lead & 0x0F;
        // The narrowed second byte rejects overlong forms: after 0xE0, anything below 0xA0 would
        // give a value under 0x800.
        if (lead == 0xE0) secondLow = 0xA0;
        // Higher second bytes would give the surrogates, U+D800 to U+DFFF.
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        // Keeps the value at or below U+10FFFF.
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        // A stray continuation byte or a byte that can never lead is consumed alone.
        return {0, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return {0, i, false};
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const bool fits = i == 1 ? inRange(byte, secondLow, secondHigh) : inRange(byte, 0x80, 0xBF);
        // The misfit byte is not consumed, as it may start a character: for E2 41 the length is 1
        // and 0x41 is decoded next. `i` is at least 1, so callers always advance.
        if (!fits) return {0, i, false};
        // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}

bool joinsPrevious(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           c == zeroWidthJoiner;
}

}  // namespace

std::string validUtf8(std::string_view text) {
    std::string out;
    std::size_t copied = 0;  // text before this offset is already in `out`
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodeAt(text, at);
        if (!decoded.valid) {
            // Copies the well-formed run since the last repair in one go. For "a", 0xFF, "b" this
            // appends "a" and U+FFFD and sets `copied` to 2; the "b" follows after the loop.
            out.append(text, copied, at - copied).append(replacementCharacter);
            copied = at + decoded.length;
        }
        at += decoded.length;
    }
    // Every repair moves `copied` past at least one byte, so 0 means nothing was ill-formed.
    if (copied == 0) return std::string(text);
    out.append(text, copied);
    return out;
}

std::size_t perceivedLength(std::string_view text) {
    std::size_t count = 0;
    bool afterJoiner = false;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodeAt(text, at);
        at += decoded.length;
        if (!decoded.valid) {
            ++count;
            afterJoiner = false;
            continue;
        }
        // Two emoji linked by a ZWJ count as one: the first adds 1, the ZWJ nothing, and the
        // second is skipped because afterJoiner is set.
        if (!afterJoiner && !joinsPrevious(decoded.codePoint)) ++count;
        afterJoiner = decoded.codePoint == zeroWidthJoiner;
    }
    return count;
}

}  // namespace pivora

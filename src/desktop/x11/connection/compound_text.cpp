// Compound Text: the designations of G0 (left half, GL) and G1 (right half, GR), the sets
// X's Compound Text Encoding names, and its extended segments.
#include "desktop/x11/connection/compound_text.h"

#include <cstdint>
#include <optional>

#include "desktop/x11/connection/text_encoding.h"

namespace pivora {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr char esc = 0x1B;
constexpr auto csi = std::uint8_t(0x9B);

// A character set as an escape sequence designates it: how many bytes make a character,
// whether it has 94 or 96 of them per byte, and its final byte.
struct Designation {
    int width = 1;
    bool ninetySix = false;
    char final = 'B';
};

constexpr Designation ascii{1, false, 'B'};
constexpr Designation latin1Right{1, true, 'A'};

// The iconv name of a 96-character set's right half (ISO 8859 parts by their final byte).
std::optional<std::string> isoRightHalf(char final) {
    switch (final) {
        case 'A': return "ISO-8859-1";
        case 'B': return "ISO-8859-2";
        case 'C': return "ISO-8859-3";
        case 'D': return "ISO-8859-4";
        case 'F': return "ISO-8859-7";
        case 'G': return "ISO-8859-6";
        case 'H': return "ISO-8859-8";
        case 'L': return "ISO-8859-5";
        case 'M': return "ISO-8859-9";
        case 'b': return "ISO-8859-15";
        default: return std::nullopt;
    }
}

// The EUC encoding that holds a two-byte set with its bytes' high bits set.
std::optional<std::string> eucOf(char final) {
    switch (final) {
        case 'A': return "EUC-CN";  // GB 2312
        case 'B': return "EUC-JP";  // JIS X 0208
        case 'C': return "EUC-KR";  // KS C 5601
        default: return std::nullopt;
    }
}

// One character of `set`, its bytes without their high bits (0x20 to 0x7F).
std::string character(const Designation& set, std::string_view bytes) {
    const auto first = std::uint8_t(bytes[0]);
    if (set.width == 2) {
        const std::optional<std::string> euc = eucOf(set.final);
        if (!euc) return std::string(replacement);
        const std::string high{char(first | 0x80), char(std::uint8_t(bytes[1]) | 0x80)};
        return charsetToUtf8(high, *euc).value_or(std::string(replacement));
    }
    if (set.ninetySix) {
        const std::optional<std::string> charset = isoRightHalf(set.final);
        if (!charset) return std::string(replacement);
        return charsetToUtf8(std::string(1, char(first | 0x80)), *charset).value_or(std::string(replacement));
    }
    switch (set.final) {
        case 'B': return std::string(1, char(first));
        case 'J':  // JIS X 0201 Roman: ASCII but for the yen sign and the overline
            if (first == 0x5C) return "\xC2\xA5";
            if (first == 0x7E) return "\xE2\x80\xBE";
            return std::string(1, char(first));
        case 'I':  // JIS X 0201 Katakana, the halfwidth forms from U+FF61
            if (first <= 0x5F) return *charsetToUtf8(std::string{char(0x8E), char(first | 0x80)}, "EUC-JP");
            return std::string(replacement);
        default: return std::string(replacement);
    }
}

// An extended segment of a named encoding: ESC % / F M L, then M L counting the name, its
// STX and the data.
std::size_t extendedSegment(std::string_view text, std::size_t at, std::string& out) {
    if (at + 6 > text.size()) return text.size();
    const std::size_t length =
        std::size_t(std::uint8_t(text[at + 4]) & 0x7F) * 128 + (std::uint8_t(text[at + 5]) & 0x7F);
    const std::string_view segment = text.substr(at + 6, length);
    const std::size_t stx = segment.find('\x02');
    if (stx == std::string_view::npos) {
        out += replacement;
        return at + 6 + segment.size();
    }
    std::string name(segment.substr(0, stx));
    const std::string_view data = segment.substr(stx + 1);
    std::optional<std::string> decoded = charsetToUtf8(data, name);
    // X names encodings as fonts do, "BIG5-0": iconv knows them without the last part.
    if (const std::size_t dash = name.rfind('-'); !decoded && dash != std::string::npos) {
        decoded = charsetToUtf8(data, name.substr(0, dash));
    }
    out += decoded.value_or(std::string(replacement));
    return at + 6 + segment.size();
}

}  // namespace

std::string compoundTextToUtf8(std::string_view text) {
    std::string out;
    Designation g0 = ascii, g1 = latin1Right;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = std::uint8_t(text[at]);
        if (byte == std::uint8_t(esc)) {
            const std::string_view rest = text.substr(at + 1);
            const auto designates = [&](std::string_view intro, Designation& g, int width, bool ninetySix) {
                if (!rest.starts_with(intro) || rest.size() <= intro.size()) return false;
                g = {width, ninetySix, rest[intro.size()]};
                at += 1 + intro.size() + 1;
                return true;
            };
            if (designates("(", g0, 1, false) || designates(")", g1, 1, false) || designates("-", g1, 1, true) ||
                designates("$(", g0, 2, false) || designates("$)", g1, 2, false)) {
                continue;
            }
            if (rest.starts_with("%G")) {  // UTF-8 up to ESC % @
                const std::size_t end = text.find("\x1B%@", at + 3);
                const std::string_view utf8 = text.substr(at + 3, end == std::string_view::npos ? end : end - at - 3);
                out += sanitizeUtf8(utf8);
                at = end == std::string_view::npos ? text.size() : end + 3;
                continue;
            }
            if (rest.starts_with("%/")) {
                at = extendedSegment(text, at, out);
                continue;
            }
            // Another escape sequence: its intermediate bytes and final byte mean nothing here.
            ++at;
            while (at < text.size() && std::uint8_t(text[at]) >= 0x20 && std::uint8_t(text[at]) <= 0x2F) ++at;
            if (at < text.size()) ++at;
            out += replacement;
            continue;
        }
        if (byte == csi) {  // a direction mark: parameters, then its final byte
            ++at;
            while (at < text.size() && std::uint8_t(text[at]) >= 0x20 && std::uint8_t(text[at]) <= 0x3F) ++at;
            if (at < text.size()) ++at;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) {
            if (byte == '\t' || byte == '\n') out += char(byte);
            ++at;
            continue;
        }
        if (byte == 0x20) {
            out += ' ';
            ++at;
            continue;
        }
        const bool right = byte >= 0x80;
        const Designation& set = right ? g1 : g0;
        const auto low = std::uint8_t(byte & 0x7F);
        // 94-character sets have neither 0x20 nor 0x7F in their own half.
        if (!set.ninetySix && (low == 0x20 || low == 0x7F)) {
            out += replacement;
            ++at;
            continue;
        }
        if (set.width == 2) {
            if (at + 1 >= text.size() || (std::uint8_t(text[at + 1]) >= 0x80) != right) {
                out += replacement;
                ++at;
                continue;
            }
            const std::string pair{char(low), char(std::uint8_t(text[at + 1]) & 0x7F)};
            out += character(set, pair);
            at += 2;
            continue;
        }
        out += character(set, std::string(1, char(low)));
        ++at;
    }
    return out;
}

}  // namespace pivora

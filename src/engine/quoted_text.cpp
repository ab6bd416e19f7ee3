// Quoted strings for log lines.
#include "engine/quoted_text.h"

#include <cstdio>

namespace pivora {

std::string quotedTextBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
                    out += escaped;
                } else {
                    out += c;  // UTF-8 sequences pass unchanged
                }
            }
        }
    }
    return out;
}

std::string quotedText(std::string_view text) { return "\"" + quotedTextBody(text) + "\""; }

}  // namespace pivora

// UTF-8 repair and the character count that orders titles.
#include "log/utf8_text.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

// Two tables drive two functions: validUtf8 must return its input with each ill-formed part
// replaced by U+FFFD, and perceivedLength must count what a reader sees as one character. Rows run
// in a loop under a scoped trace, so a failure names its row and the later rows still run.
const std::string fffd = "\uFFFD";

// One replacement stands for the longest run that could still begin a valid character: F0 9F 98
// before z gives one, while C0 AF gives two, as neither byte can begin anything.
TEST(Utf8Text, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } const cases[] = {
        {"well-formed text is unchanged", "Ostrel オストレル 😀", "Ostrel オストレル 😀"},
        {"lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"three-byte character cut after two", "a\xE2\x80", "a" + fffd},
        {"four-byte character cut before its last byte", "\xF0\x9F\x98z", fffd + "z"},
        {"overlong encoding counts byte by byte", "\xC0\xAF", fffd + fffd},
        {"surrogate half", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"byte that never occurs", "\xFF", fffd},
        {"bad lead between good text", "ok\xFEok\xC3", "ok" + fffd + "ok" + fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validUtf8(c.input), c.expected);
    }
}

// Marks, joiners and tag characters add nothing to the count: Cafe plus U+0301 is five code points
// but counts 4.
TEST(Utf8Text, CountsCharactersAsReadersSeeThem) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t expected;
    } const cases[] = {
        {"ASCII", "Inbox", 5},
        {"Japanese", "オストレル", 5},
        {"combining acute accent", "Cafe\u0301", 4},
        {"variation selector", "\u2764\uFE0F", 1},
        {"skin-tone modifier", "\U0001F44D\U0001F3FD", 1},
        {"family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        {"subdivision flag with tag characters",
         "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 1},
        {"ill-formed byte counts once", "a\xFFz", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(perceivedLength(c.text), c.expected);
    }
}

}  // namespace
}  // namespace pivora

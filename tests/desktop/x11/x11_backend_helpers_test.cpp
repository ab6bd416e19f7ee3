// The X11 backend away from a desktop: its helpers (EDID, text encodings) and refusing to
// connect where no desktop runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "desktop/x11/connection/compound_text.h"
#include "desktop/x11/connection/text_encoding.h"
#include "desktop/x11/displays/edid.h"
#include "desktop/x11/x11_desktop.h"
#include "support/bare_x_server.h"
#include "support/eventually.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

// Checks the X11 helpers on hand-made bytes first, and then the connection itself. The byte tests
// build an EDID block or an encoded string, hand it to one parser or converter and compare the
// answer, so they need no X server. The last two tests start a bare X server of their own, start
// openbox on it and connect through connectX11Desktop. Because openbox comes up and goes away in
// its own time, they poll for its effects instead of checking once.
std::vector<std::uint8_t> edidBlock() {
    std::vector<std::uint8_t> block(128, 0);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    block[8] = 0x10;  // vendor 0x10AC, big-endian
    block[9] = 0xAC;
    block[10] = 0x7A;  // model 0xA07A, little-endian
    block[11] = 0xA0;
    block[12] = 0x44;  // serial 0x11223344, little-endian
    block[13] = 0x33;
    block[14] = 0x22;
    block[15] = 0x11;
    return block;
}

// Writes the tag to byte 3 and the text to bytes 5 to 17 of the 18-byte descriptor at `offset`.
// The other bytes stay zero in a fresh block, which is what marks it as something other than a
// timing. "DELL U2720Q" has 11 bytes, so at offset 90 it fills 95 to 105, the line feed lands on
// 106 and a space on 107. Text beyond 13 bytes is cut.
void putDescriptor(std::vector<std::uint8_t>& block, std::size_t offset, std::uint8_t tag, const std::string& text) {
    block[offset + 3] = tag;
    for (std::size_t i = 0; i < 13; ++i) block[offset + 5 + i] = i < text.size() ? std::uint8_t(text[i]) : ' ';
    // A text of exactly 13 bytes gets no line feed: it would land at offset + 18, the first byte
    // after this descriptor.
    if (text.size() < 13) block[offset + 5 + text.size()] = 0x0A;
}

// The serial text comes first in the block, so a parser that took the first text descriptor it
// met, whatever its tag, would return SERIAL123 as the name.
TEST(Edid, ReadsVendorModelSerialAndTheProductNameDescriptor) {
    std::vector<std::uint8_t> block = edidBlock();
    putDescriptor(block, 54, 0xFF, "SERIAL123");  // serial text, not the name
    putDescriptor(block, 90, 0xFC, "DELL U2720Q");
    const auto facts = parseEdid(block);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->vendor, 0x10AC);
    EXPECT_EQ(facts->model, 0xA07A);
    EXPECT_EQ(facts->serial, 0x11223344u);
    EXPECT_EQ(facts->productName, "DELL U2720Q");
}

TEST(Edid, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool parses;
        std::optional<std::uint32_t> serial;
        std::string productName;
    };
    std::vector<std::uint8_t> zeroSerial = edidBlock();
    // Clears the four serial bytes, 12 to 15; a serial of 0 is expected to read as no serial at
    // all.
    std::fill(zeroSerial.begin() + 12, zeroSerial.begin() + 16, 0);
    std::vector<std::uint8_t> fullName = edidBlock();
    putDescriptor(fullName, 108, 0xFC, "THIRTEEN CHAR");  // no line feed: all 13 bytes
    std::vector<std::uint8_t> detailedTiming = edidBlock();
    // The nonzero start makes this a timing, and byte 57 is 54 + 3, where a text descriptor has
    // its tag. A parser that looked at the tag alone would take the timing's bytes for a name.
    detailedTiming[54] = 0x01;  // a timing descriptor, whatever its byte 3 says
    detailedTiming[57] = 0xFC;
    std::vector<std::uint8_t> badHeader = edidBlock();
    // The eighth header byte is 0x00 in a valid block, so this shows that the comparison runs to
    // the header's end.
    badHeader[7] = 0xFF;
    std::vector<std::uint8_t> short127 = edidBlock();
    short127.pop_back();
    std::vector<std::uint8_t> latin1Name = edidBlock();
    // The literal is split because a hex escape takes in the hex digits that follow, and `c` is
    // one. The byte 0xC9 is É in Latin-1, which the row below expects as the two UTF-8 bytes C3
    // 89.
    putDescriptor(latin1Name, 54, 0xFC,
                  "\xC9"
                  "cran");
    const Case cases[] = {
        {"empty", {}, false, std::nullopt, ""},
        {"one byte short", short127, false, std::nullopt, ""},
        {"bad header", badHeader, false, std::nullopt, ""},
        {"serial 0 is none", zeroSerial, true, std::nullopt, ""},
        {"thirteen characters", fullName, true, 0x11223344u, "THIRTEEN CHAR"},
        {"timing descriptors are no names", detailedTiming, true, 0x11223344u, ""},
        {"high bytes stay valid UTF-8", latin1Name, true, 0x11223344u,
         "\xC3\x89"
         "cran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto facts = parseEdid(c.bytes);
        ASSERT_EQ(facts.has_value(), c.parses);
        // A refused block has no facts to compare, so its row ends once both sides agree on that.
        if (!facts) continue;
        EXPECT_EQ(facts->serial, c.serial);
        EXPECT_EQ(facts->productName, c.productName);
    }
}

// A Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 turns into C3 A9 and 0xFF into C3 BF.
TEST(TextEncoding, Latin1BecomesUtf8AndBadUtf8IsRepaired) {
    EXPECT_EQ(latin1ToUtf8("Caf\xE9 \xFF"), "Caf\xC3\xA9 \xC3\xBF");
    struct Case {
        const char* name;
        std::string bytes;
        std::string repaired;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Holds sequences of two, three and four bytes, so the repair must leave each length alone.
    const std::string valid =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x98\x83 \xF0\x9F\x98\x80";  // Grüße ☃ 😀
    // A bad sequence yields one U+FFFD for each of its bytes, not one for the whole: the surrogate
    // ED A0 80 gives three, and E2 98, cut before its third byte, gives two.
    const Case cases[] = {
        {"valid text stays", valid, valid},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"cut at the end", "ok\xE2\x98", "ok" + fffd + fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitizeUtf8(c.bytes), c.repaired);
    }
}

// Xlib stores a title Latin-1 cannot hold as Compound Text: xterm's Japanese titles, and
// the other sets X's Compound Text Encoding designates.
TEST(TextEncoding, CompoundTextReadsAsTheTextItEncodes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Here one mark stands for a whole unreadable unit: half of a two-byte character, a pair from
    // an unknown set, or an unknown escape sequence with its final byte. sanitizeUtf8 above marks
    // single bytes instead.
    const std::string fffd = "\xEF\xBF\xBD";
    // Escape sequences pick the set for one half of the byte range: G0 is read by bytes below
    // 0x80, G1 by those above. In a two-byte set a pair makes one character, so 30 21 is 가. An
    // extended segment gives its length in two bytes with the high bit set: 80 8E means 0 * 128 +
    // 14, which covers the 12 bytes of the name, the 02 that ends it and the one byte of text.
    const Case cases[] = {
        {"xterm's Japanese title: JIS X 0208 and ASCII in G0", "\x1B$(B%&%$%s%I%&HV9f\x1B(B 1 \x1B$(B%F%9%H",
         "ウインドウ番号 1 テスト"},
        {"Latin-1 in both halves at the start", "Caf\xE9 cr\xE8me", "Café crème"},
        {"another ISO 8859 right half in G1", "\x1B-F\xE1\xE2", "αβ"},
        {"GB 2312 in G1", "\x1B$)A\xD6\xD0\xCE\xC4", "中文"},
        {"KS C 5601 in G0", "\x1B$(C\x30\x21", "가"},
        {"JIS X 0201 Katakana in G1 and Roman in G0", "\x1B)I\xB1\x1B(J\x5C", "ｱ¥"},
        {"a UTF-8 segment", "a\x1B%G\xE2\x98\x83\x1B%@b", "a☃b"},
        {"an extended segment named as fonts are", "\x1B%/1\x80\x8Eiso8859-15-1\x02\xA4", "€"},
        {"direction marks are dropped",
         "a\x9B"
         "1]b\x9B]",
         "ab"},
        {"controls but tab and newline are dropped",
         "a\x01\x7F"
         "b\tc\nd",
         "ab\tc\nd"},
        {"a two-byte character cut short", "\x1B$(B%", fffd},
        {"a set nobody knows", "\x1B$(Z!!", fffd},
        {"an escape sequence nobody knows", "a\x1B#4b", "a" + fffd + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compoundTextToUtf8(c.bytes), c.text);
    }
}

// Damaged text still gives a result, with U+FFFD for the bad byte and the text after it kept. Only
// the unknown charset name gives nullopt, so a caller can tell the two apart.
TEST(TextEncoding, ACharsetIconvKnowsBecomesUtf8) {
    EXPECT_EQ(charsetToUtf8("\xC6\xFC\xCB\xDC", "EUC-JP"), "日本");
    EXPECT_EQ(charsetToUtf8("a\xFF"
                            "b",
                            "EUC-JP"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(charsetToUtf8("abc", "NO-SUCH-CHARSET"), std::nullopt);
}

// A failure shows in two ways, a null desktop and a reason left in `error`.
TEST(ConnectX11Desktop, FailsWithAReasonWithoutADisplay) {
    std::string error;
    EXPECT_EQ(connectX11Desktop({"/nonexistent/socket:0", ""}, error), nullptr);
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

// Starts openbox on `display`, keeping its files in `folder`: posix_spawn's answer.
int startOpenbox(const std::string& display, const TempFolder& folder, SpawnedProgram& manager) {
    // The configuration folder is the temporary one, so openbox does not pick up the user's own
    // settings from there.
    return spawnProgram("/usr/bin/openbox", {{"DISPLAY", display}, {"XDG_CONFIG_HOME", folder.path().string()}},
                        folder.path() / "openbox.log", manager);
}

// The short interval lets a quick machine go on at once, while the long limit is spent only when
// the condition stays false.
bool eventuallySoon(const std::function<bool()>& condition) {
    return eventually(condition, std::chrono::seconds(20), std::chrono::milliseconds(10));
}

// Early at login no window manager may run yet: the desktop connects and is trusted once
// one runs.
TEST(ConnectX11Desktop, WithoutAWindowManagerIsTrustedOnceOneRuns) {
    // Locals are destroyed in reverse order, so the desktop goes before the server it is connected
    // to.
    BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::string error;
    const std::unique_ptr<Desktop> desktop = connectX11Desktop({server.display(), ""}, error);
    ASSERT_NE(desktop, nullptr) << error;
    // Must be asked before openbox starts, since from then on the answer may change at any moment.
    EXPECT_FALSE(desktop->accessibility().isTrusted());

    const TempFolder folder;
    SpawnedProgram manager;
    ASSERT_EQ(startOpenbox(server.display(), folder, manager), 0);
    // Asks the desktop connected earlier, so it has to notice the new window manager without
    // connecting again.
    EXPECT_TRUE(eventuallySoon([&] { return desktop->accessibility().isTrusted(); }));
    ::kill(manager.pid, SIGTERM);
    // Waits for openbox to end while `folder`, which holds its log, still exists.
    waitForExit(manager, std::chrono::seconds(10));
}

// Under a window manager that manages no window the list is empty, a desktop like any
// other. One that was killed leaves its lists on the root window, which then tell nothing.
TEST(ConnectX11Desktop, TheWindowListIsEmptyWithoutWindowsAndUnavailableWithoutAWindowManager) {
    BareXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const TempFolder folder;
    SpawnedProgram manager;
    ASSERT_EQ(startOpenbox(server.display(), folder, manager), 0);
    std::string error;
    const std::unique_ptr<Desktop> before = connectX11Desktop({server.display(), ""}, error);
    ASSERT_NE(before, nullptr) << error;
    // The result has two levels: no value means the list is unavailable, an empty list means there
    // are no windows.
    const auto listed = [](Desktop& desktop) { return desktop.windowList().copyWindowInfo(WindowListOption::all); };
    // openbox may still be starting, so a missing list is polled past and only one that is present
    // and empty will do.
    EXPECT_TRUE(eventuallySoon([&] {
        const auto list = listed(*before);
        return list && list->empty();
    }));

    ::kill(manager.pid, SIGKILL);
    // SIGKILL cannot be handled, so openbox gets no chance to tidy up as it could after the
    // SIGTERM in the test above.
    waitForExit(manager, std::chrono::seconds(10));
    EXPECT_TRUE(eventuallySoon([&] { return !listed(*before); }));
    // `before` saw the manager alive; this second connection meets the leftover lists from the
    // start, so it is checked without polling.
    const std::unique_ptr<Desktop> after = connectX11Desktop({server.display(), ""}, error);
    ASSERT_NE(after, nullptr) << error;
    EXPECT_FALSE(listed(*after));
}

}  // namespace
}  // namespace pivora

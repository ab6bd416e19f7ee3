// Modifier conversion and the stored and shown texts of a recorded shortcut.
#include "settings/hot_key_spec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <locale>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace pivora {
namespace {

// Turns a recorded shortcut into a hot-key mask and into two texts, one stored and one shown. Both
// texts are built the same way: modifiers first, in the order of one shared table, then the first
// source that knows the key, from fixed names through the caller's layout lookup to a hexadecimal
// code. The stored text starts from event flags and uses symbols, while the shown text starts from
// the spec's own mask and uses names. Typed characters pass through a UTF-8 upper-casing step on
// the way.
struct ModifierRow {
    EventFlags flag;
    std::uint32_t hotKeyBit;
    std::string_view symbol;  // stored and logged
    std::string_view name;    // shown
};

// Display order of the symbols and names.
constexpr std::array<ModifierRow, 4> modifierRows{{
    {EventFlag::control, HotKeyModifier::control, "⌃", "Ctrl"},
    {EventFlag::option, HotKeyModifier::option, "⌥", "Alt"},
    {EventFlag::shift, HotKeyModifier::shift, "⇧", "Shift"},
    {EventFlag::command, HotKeyModifier::command, "⌘", "Super"},
}};

// The keys with a fixed name, by the stored symbol and by the shown name.
struct KeyName {
    std::uint32_t keyCode;
    std::string_view symbol;
    std::string_view name;
};

// The array size must equal the number of rows. A larger size would add a zero-filled entry, and
// key code 0, the letter a in usLayout, would then be found here with an empty name.
constexpr std::array<KeyName, 25> keyNames{{
    {123, "←", "Left"},  {124, "→", "Right"},   {126, "↑", "Up"},        {125, "↓", "Down"},   {49, "Space", "Space"},
    {36, "↩", "Return"}, {48, "⇥", "Tab"},      {51, "⌫", "Backspace"},  {117, "⌦", "Delete"}, {115, "↖", "Home"},
    {119, "↘", "End"},   {116, "⇞", "Page Up"}, {121, "⇟", "Page Down"}, {122, "F1", "F1"},    {120, "F2", "F2"},
    {99, "F3", "F3"},    {118, "F4", "F4"},     {96, "F5", "F5"},        {97, "F6", "F6"},     {98, "F7", "F7"},
    {100, "F8", "F8"},   {101, "F9", "F9"},     {109, "F10", "F10"},     {103, "F11", "F11"},  {111, "F12", "F12"},
}};

// Keys the stored text describes by what they type (or by number) but the interface names,
// as the desktop does: the same text on every layout, and keypad keys told from the others.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 19> shownOnlyNames{{
    {0x35, "Escape"},   {0x72, "Insert"},       {0x52, "Keypad 0"}, {0x53, "Keypad 1"}, {0x54, "Keypad 2"},
    {0x55, "Keypad 3"}, {0x56, "Keypad 4"},     {0x57, "Keypad 5"}, {0x58, "Keypad 6"}, {0x59, "Keypad 7"},
    {0x5B, "Keypad 8"}, {0x5C, "Keypad 9"},     {0x41, "Keypad ."}, {0x43, "Keypad *"}, {0x45, "Keypad +"},
    {0x4B, "Keypad /"}, {0x4C, "Keypad Enter"}, {0x4E, "Keypad -"}, {0x51, "Keypad ="},
}};

// The pointer refers into the constant table, so it stays valid for the whole run; null means the
// key has no fixed name.
const KeyName* namedKey(std::uint32_t keyCode) {
    const auto found = std::ranges::find(keyNames, keyCode, &KeyName::keyCode);
    return found == keyNames.end() ? nullptr : &*found;
}

// Looks in keyNames first and in shownOnlyNames second. Code 0x52 gives "Keypad 0" here, while
// describe(), which uses only namedKey(), goes on to ask the layout for it.
std::optional<std::string_view> shownName(std::uint32_t keyCode) {
    if (const KeyName* key = namedKey(keyCode)) return key->name;
    const auto found = std::ranges::find(shownOnlyNames, keyCode, &std::pair<std::uint32_t, std::string_view>::first);
    if (found == shownOnlyNames.end()) return std::nullopt;
    return found->second;
}

std::string hexKeyText(std::uint32_t keyCode) {
    // The longest text is 6 characters of prefix, 8 hex digits and the terminator, 15 bytes in
    // all, so nothing is cut off.
    char hex[16];
    std::snprintf(hex, sizeof hex, "key 0x%X", static_cast<unsigned>(keyCode));
    return hex;
}

// Sorted by key code, which does not follow the characters: 0x16 types 6 and 0x17 types 5. Codes
// left out, such as 0x0A, make usLayoutKeyText() return none.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 47> usLayout{{
    {0x00, "a"},  {0x01, "s"}, {0x02, "d"}, {0x03, "f"}, {0x04, "h"}, {0x05, "g"}, {0x06, "z"}, {0x07, "x"},
    {0x08, "c"},  {0x09, "v"}, {0x0B, "b"}, {0x0C, "q"}, {0x0D, "w"}, {0x0E, "e"}, {0x0F, "r"}, {0x10, "y"},
    {0x11, "t"},  {0x12, "1"}, {0x13, "2"}, {0x14, "3"}, {0x15, "4"}, {0x16, "6"}, {0x17, "5"}, {0x18, "="},
    {0x19, "9"},  {0x1A, "7"}, {0x1B, "-"}, {0x1C, "8"}, {0x1D, "0"}, {0x1E, "]"}, {0x1F, "o"}, {0x20, "u"},
    {0x21, "["},  {0x22, "i"}, {0x23, "p"}, {0x25, "l"}, {0x26, "j"}, {0x27, "'"}, {0x28, "k"}, {0x29, ";"},
    {0x2A, "\\"}, {0x2B, ","}, {0x2C, "/"}, {0x2D, "n"}, {0x2E, "m"}, {0x2F, "."}, {0x32, "`"},
}};

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. That is
    // why upperCased() needs no overlong check for two-byte sequences.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Expects a valid code point. Ü, U+00DC, takes the two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 |
// 0x1C gives 0x9C.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Case mapping of the UTF-8 locale, whatever locale the process runs in (a key of a German
// layout types ü and shows Ü); the C locale maps ASCII only.
const std::ctype<wchar_t>& upperCaser() {
    // Built once and kept for the whole run, because the facet reference returned below is valid
    // only while a locale holds the facet. The constructor throws runtime_error where the named
    // locale is not installed.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

// Upper case per code point; bytes that are not well-formed UTF-8 are kept as they are.
std::string upperCased(std::string_view text) {
    const std::ctype<wchar_t>& caser = upperCaser();
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(lead);
        // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four. For length 0 the value is meaningless, but wellFormed is then
        // false and it goes unused.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        // The bounds test comes before the loop, so a sequence cut off by the end of the text is
        // never read past it.
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects surrogates, values past U+10FFFF and overlong forms. The bytes E0 80 80, for
        // example, decode to 0, which is below 0x800 for a length of 3.
        wellFormed = wellFormed && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF && !(length == 3 && c < 0x800) &&
                     !(length == 4 && c < 0x10000);
        if (!wellFormed) {
            // Advances by one byte only, so a broken sequence does not swallow what follows: 0xE3
            // followed by "a" keeps 0xE3 and still turns the "a" into "A".
            out += text[i++];
            continue;
        }
        // The mapping is one code point to one, so ß cannot become SS.
        appendUtf8(out, static_cast<char32_t>(caser.toupper(static_cast<wchar_t>(c))));
        i += length;
    }
    return out;
}

}  // namespace

std::uint32_t HotKeySpec::carbonModifiers(EventFlags flags) {
    std::uint32_t mask = 0;
    for (const ModifierRow& row : modifierRows) {
        if ((flags & row.flag) != 0) mask |= row.hotKeyBit;
    }
    return mask;
}

std::string HotKeySpec::describe(std::uint32_t keyCode, EventFlags flags, const KeyText& keyText) {
    std::string text;
    for (const ModifierRow& row : modifierRows) {
        if ((flags & row.flag) != 0) text += row.symbol;
    }
    // Fixed symbols come before the layout lookup, so Space is stored as a word and not as the
    // blank it types.
    if (const KeyName* key = namedKey(keyCode)) return text + std::string(key->symbol);
    // Calling an empty std::function throws, so a missing keyText counts as a key that types
    // nothing.
    if (const std::optional<std::string> characters = keyText ? keyText(keyCode) : std::nullopt;
        characters && !characters->empty()) {
        return text + upperCased(*characters);
    }
    return text + hexKeyText(keyCode);
}

std::string HotKeySpec::shownText(const KeyText& keyText) const {
    std::string text;
    for (const ModifierRow& row : modifierRows) {
        // The trailing "+" is fine because a key text follows on each path below. Control and
        // option with key 0x28 typing "k" give "Ctrl+" and "Alt+", then "K".
        if ((modifiers & row.hotKeyBit) != 0) text += std::string(row.name) + "+";
    }
    if (const std::optional<std::string_view> name = shownName(keyCode)) return text + std::string(*name);
    if (const std::optional<std::string> typed = keyText ? keyText(keyCode) : std::nullopt; typed && !typed->empty()) {
        return text + upperCased(*typed);
    }
    return text + hexKeyText(keyCode);
}

// Has the signature of KeyText, so it can be passed as one. The letters are lower case here;
// describe() and shownText() raise them.
std::optional<std::string> usLayoutKeyText(std::uint32_t keyCode) {
    const auto found = std::ranges::find(usLayout, keyCode, &std::pair<std::uint32_t, std::string_view>::first);
    if (found == usLayout.end()) return std::nullopt;
    return std::string(found->second);
}

}  // namespace pivora

// The physical-key table. Virtual key codes are those of the Apple keyboard layouts (ANSI
// positions; Help sits where PC keyboards have Insert).
#include "desktop/x11/input/key_table.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace pivora {
namespace {

// Holds one row for each physical key and finds a row by virtual key code or by evdev code. Both
// lookups scan from the front and return a copy of the first match, so neither code may occur
// twice. The rows are grouped by kind and not sorted, which rules out a binary search. The array
// size must equal the number of rows: more rows do not compile, while fewer leave zeroed rows at
// the end that physicalKeys() would hand out as nameless keys.
constexpr std::array<PhysicalKey, 92> table{{
    // Letters
    {0x00, KEY_A, "AC01"},
    {0x01, KEY_S, "AC02"},
    {0x02, KEY_D, "AC03"},
    {0x03, KEY_F, "AC04"},
    {0x04, KEY_H, "AC06"},
    {0x05, KEY_G, "AC05"},
    {0x06, KEY_Z, "AB01"},
    {0x07, KEY_X, "AB02"},
    {0x08, KEY_C, "AB03"},
    {0x09, KEY_V, "AB04"},
    {0x0B, KEY_B, "AB05"},
    {0x0C, KEY_Q, "AD01"},
    {0x0D, KEY_W, "AD02"},
    {0x0E, KEY_E, "AD03"},
    {0x0F, KEY_R, "AD04"},
    {0x10, KEY_Y, "AD06"},
    {0x11, KEY_T, "AD05"},
    {0x1F, KEY_O, "AD09"},
    {0x20, KEY_U, "AD07"},
    {0x22, KEY_I, "AD08"},
    {0x23, KEY_P, "AD10"},
    {0x25, KEY_L, "AC09"},
    {0x26, KEY_J, "AC07"},
    {0x28, KEY_K, "AC08"},
    {0x2D, KEY_N, "AB06"},
    {0x2E, KEY_M, "AB07"},
    // Digits
    {0x12, KEY_1, "AE01"},
    {0x13, KEY_2, "AE02"},
    {0x14, KEY_3, "AE03"},
    {0x15, KEY_4, "AE04"},
    {0x17, KEY_5, "AE05"},
    {0x16, KEY_6, "AE06"},
    {0x1A, KEY_7, "AE07"},
    {0x1C, KEY_8, "AE08"},
    {0x19, KEY_9, "AE09"},
    {0x1D, KEY_0, "AE10"},
    // Punctuation; 0x0A is the ISO key beside the left Shift
    {0x1B, KEY_MINUS, "AE11"},
    {0x18, KEY_EQUAL, "AE12"},
    {0x21, KEY_LEFTBRACE, "AD11"},
    {0x1E, KEY_RIGHTBRACE, "AD12"},
    {0x29, KEY_SEMICOLON, "AC10"},
    {0x27, KEY_APOSTROPHE, "AC11"},
    {0x2A, KEY_BACKSLASH, "BKSL"},
    {0x2B, KEY_COMMA, "AB08"},
    {0x2F, KEY_DOT, "AB09"},
    {0x2C, KEY_SLASH, "AB10"},
    {0x32, KEY_GRAVE, "TLDE"},
    {0x0A, KEY_102ND, "LSGT"},
    // Function keys
    {0x7A, KEY_F1, "FK01"},
    {0x78, KEY_F2, "FK02"},
    {0x63, KEY_F3, "FK03"},
    {0x76, KEY_F4, "FK04"},
    {0x60, KEY_F5, "FK05"},
    {0x61, KEY_F6, "FK06"},
    {0x62, KEY_F7, "FK07"},
    {0x64, KEY_F8, "FK08"},
    {0x65, KEY_F9, "FK09"},
    {0x6D, KEY_F10, "FK10"},
    {0x67, KEY_F11, "FK11"},
    {0x6F, KEY_F12, "FK12"},
    // Arrows and navigation
    {0x7B, KEY_LEFT, "LEFT"},
    {0x7C, KEY_RIGHT, "RGHT"},
    {0x7D, KEY_DOWN, "DOWN"},
    {0x7E, KEY_UP, "UP"},
    {0x73, KEY_HOME, "HOME"},
    {0x77, KEY_END, "END"},
    {0x74, KEY_PAGEUP, "PGUP"},
    {0x79, KEY_PAGEDOWN, "PGDN"},
    {0x72, KEY_INSERT, "INS"},
    // Editing and control keys
    {0x31, KEY_SPACE, "SPCE"},
    {0x24, KEY_ENTER, "RTRN"},
    {0x30, KEY_TAB, "TAB"},
    {0x33, KEY_BACKSPACE, "BKSP"},
    {0x75, KEY_DELETE, "DELE"},
    {0x35, KEY_ESC, "ESC"},
    // Keypad
    {0x52, KEY_KP0, "KP0"},
    {0x53, KEY_KP1, "KP1"},
    {0x54, KEY_KP2, "KP2"},
    {0x55, KEY_KP3, "KP3"},
    {0x56, KEY_KP4, "KP4"},
    {0x57, KEY_KP5, "KP5"},
    {0x58, KEY_KP6, "KP6"},
    {0x59, KEY_KP7, "KP7"},
    {0x5B, KEY_KP8, "KP8"},
    {0x5C, KEY_KP9, "KP9"},
    {0x41, KEY_KPDOT, "KPDL"},
    {0x43, KEY_KPASTERISK, "KPMU"},
    {0x45, KEY_KPPLUS, "KPAD"},
    {0x4B, KEY_KPSLASH, "KPDV"},
    {0x4C, KEY_KPENTER, "KPEN"},
    {0x4E, KEY_KPMINUS, "KPSU"},
    {0x51, KEY_KPEQUAL, "KPEQ"},
}};

}  // namespace

// The view refers to a constant with static storage, so callers may keep it, and the names in it,
// for as long as the program runs.
std::span<const PhysicalKey> physicalKeys() { return table; }

// Code 0 is a real key here, the A key, so a missing key has to be told by nullopt and not by a
// zero code. For example, 0x31 gives the row with KEY_SPACE and "SPCE".
std::optional<PhysicalKey> physicalKeyOfVirtual(std::uint32_t virtualKeyCode) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const PhysicalKey& key) { return key.virtualKeyCode == virtualKeyCode; });
    // The end iterator refers to no row, so this test must come before the dereference below.
    if (found == table.end()) return std::nullopt;
    return *found;
}

// Takes the evdev code itself, so a caller with an X keycode subtracts 8 first: keycode 38 becomes
// 30, which is KEY_A, and gives virtual key code 0x00. Passing 38 unchanged would find another
// key, KEY_L.
std::optional<PhysicalKey> physicalKeyOfEvdev(std::uint16_t evdevCode) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const PhysicalKey& key) { return key.evdevCode == evdevCode; });
    if (found == table.end()) return std::nullopt;
    return *found;
}

}  // namespace pivora

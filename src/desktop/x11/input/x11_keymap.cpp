// Reading the keymap through xkbcommon-x11 and the core modifier mapping.
#include "desktop/x11/input/x11_keymap.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/xkb_include.h"

namespace pivora {
namespace {

// Takes a snapshot of the server's keymap and answers questions about keys from it. read fetches
// the keymap and the core modifier mapping, and derives the modifier masks and the set of modifier
// keys from the two together. keycode and physicalKey then translate in opposite directions
// without asking the server, while text goes back to it for the layout in use. A later mapping
// change shows only in a new read.
struct StateUnref {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

// The XKB keycodes component ("evdev+aliases(qwerty)"); empty when the server names none.
std::string keycodesName(xcb_connection_t* connection, xcb_xkb_get_names_cookie_t cookie) {
    const Reply<xcb_xkb_get_names_reply_t> names(xcb_xkb_get_names_reply(connection, cookie, nullptr));
    if (!names) return {};
    // Zeroed first, since unpacking fills only the fields the reply's `which` names: a keycodes
    // name that was not sent stays XCB_ATOM_NONE.
    xcb_xkb_get_names_value_list_t values{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                        names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                        names->nRadioGroups, names->which, &values);
    if (values.keycodesName == XCB_ATOM_NONE) return {};
    return atomName(connection, values.keycodesName);
}

// Num Lock, Alt and Super are not fixed modifiers: each is whichever of the eight holds a
// key with its symbol (Mod2, Mod1 and Mod4 on most servers).
std::uint16_t modifierMaskOf(xkb_keymap* keymap, const xcb_get_modifier_mapping_reply_t& mapping,
                             std::initializer_list<xkb_keysym_t> wanted) {
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(&mapping);
    const int perModifier = mapping.keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The mapping is eight rows of perModifier keycodes, with 0 in the unused places. With
            // 4 per modifier, Mod2 is row 4, starts at index 16 and gives the mask 1 << 4 = 0x10.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            if (keycode == 0) continue;
            const xkb_keysym_t* symbols = nullptr;
            // Only the first layout's first level is searched, so a symbol reached through Shift
            // or another layout does not count. The lowest modifier with a match wins.
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols);
            for (const xkb_keysym_t symbol : wanted) {
                if (count > 0 && std::find(symbols, symbols + count, symbol) != symbols + count) {
                    return std::uint16_t(1u << modifier);
                }
            }
        }
    }
    return 0;
}

}  // namespace

X11Keymap::X11Keymap(xkb_keymap* keymap, bool evdevKeycodes, Masks masks, std::bitset<256> modifierKeys)
    : keymap_(keymap), evdevKeycodes_(evdevKeycodes), masks_(masks), modifierKeys_(modifierKeys) {}

std::optional<X11Keymap> X11Keymap::read(xcb_connection_t* connection, xkb_context* context, std::int32_t device) {
    // Both requests go out ahead of the keymap's own round trips, so their answers need no
    // separate wait each.
    const xcb_xkb_get_names_cookie_t names =
        xcb_xkb_get_names(connection, xcb_xkb_device_spec_t(device), XCB_XKB_NAME_DETAIL_KEYCODES);
    const xcb_get_modifier_mapping_cookie_t modifiers = xcb_get_modifier_mapping(connection);
    std::unique_ptr<xkb_keymap, KeymapUnref> keymap(
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    const bool evdev = std::string_view(keycodesName(connection, names)).starts_with("evdev");
    const Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, modifiers, nullptr));
    // Tested only after both replies have been collected: returning sooner would leave an
    // unclaimed reply with the connection.
    if (!keymap || !mapping) return std::nullopt;
    const Masks masks{.numLock = modifierMaskOf(keymap.get(), *mapping, {XKB_KEY_Num_Lock}),
                      .alt = modifierMaskOf(keymap.get(), *mapping, {XKB_KEY_Alt_L, XKB_KEY_Alt_R}),
                      .super = modifierMaskOf(keymap.get(), *mapping, {XKB_KEY_Super_L, XKB_KEY_Super_R})};
    // Unlike the masks, this takes in each key of all eight rows, Shift, Control and Caps Lock
    // included, whatever its symbol.
    std::bitset<256> modifierKeys;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    for (int i = 0; i < 8 * mapping->keycodes_per_modifier; ++i) {
        if (keycodes[i] != 0) modifierKeys.set(keycodes[i]);
    }
    return X11Keymap(keymap.release(), evdev, masks, modifierKeys);
}

std::optional<xcb_keycode_t> X11Keymap::keycode(const PhysicalKey& key) const {
    // With evdev keycodes, code 30 becomes 38 with no lookup. Otherwise a name the keymap lacks
    // gives XKB_KEYCODE_INVALID, which the test below turns into none.
    const xkb_keycode_t code = evdevKeycodes_ ? xkb_keycode_t(key.evdevCode) + 8
                                              : xkb_keymap_key_by_name(keymap_.get(), std::string(key.xkbName).c_str());
    // X keycodes are one byte: evdev codes above 247 have none.
    if (code == XKB_KEYCODE_INVALID || code > 255 || code < xkb_keymap_min_keycode(keymap_.get()) ||
        code > xkb_keymap_max_keycode(keymap_.get())) {
        return std::nullopt;
    }
    return xcb_keycode_t(code);
}

std::optional<PhysicalKey> X11Keymap::physicalKey(xcb_keycode_t keycode) const {
    // Keycodes below 8 have no evdev code: 7 - 8 would wrap to 65535 in the cast.
    if (evdevKeycodes_) return keycode >= 8 ? physicalKeyOfEvdev(std::uint16_t(keycode - 8)) : std::nullopt;
    // Without evdev keycodes the way back is a search: each table key goes through keycode() until
    // one matches, so both directions follow the same rule.
    for (const PhysicalKey& key : physicalKeys()) {
        if (this->keycode(key) == keycode) return key;
    }
    return std::nullopt;
}

std::optional<std::string> X11Keymap::text(xcb_keycode_t keycode, xcb_connection_t* connection,
                                           std::int32_t device) const {
    const std::unique_ptr<xkb_state, StateUnref> state(
        xkb_x11_state_new_from_device(keymap_.get(), connection, device));
    if (!state) return std::nullopt;
    // Asked for this key, not the keyboard as a whole, because a key may have fewer layouts than
    // the locked group's number.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID) return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, layout, 0, &symbols) < 1) return std::nullopt;
    char buffer[8];
    // The size counts the terminating NUL; 0 for a symbol without a character.
    const int size = xkb_keysym_to_utf8(symbols[0], buffer, sizeof buffer);
    // Also catches -1, the answer for a buffer that is too small.
    if (size <= 1) return std::nullopt;
    // Return, Tab, Escape, BackSpace and Delete "type" control characters: no text to show.
    const auto first = static_cast<unsigned char>(buffer[0]);
    // Size 2 is one byte and the NUL, so only ASCII is tested here; a two-byte letter such as é
    // has size 3 and passes.
    if (size == 2 && (first < 0x20 || first == 0x7F)) return std::nullopt;
    return std::string(buffer, std::size_t(size - 1));
}

}  // namespace pivora

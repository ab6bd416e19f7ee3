// The saved shortcut table: one JSON object, each key the decimal number of an action that
// has a shortcut, each value its spec as {"keyCode": n, "modifiers": n, "display": "..."}.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"

namespace pivora {

// Actions without a shortcut have no entry; no action has one by default.
using HotKeyTable = std::map<HotKeyAction, HotKeySpec>;

// Compact JSON, actions in number order. Display texts that are not valid UTF-8 are
// written with U+FFFD in place of each bad sequence.
std::string encodeHotKeyTable(const HotKeyTable& table);

// None when the text is not a JSON object whose every value is a spec with the three keys
// of the right types (an unsigned 32-bit keyCode and modifiers, a text display); extra
// keys inside a spec are ignored. Object keys that are not an action number 1 to 12 are
// skipped one by one. On failure `why`, when given, says what could not be read, naming the
// entry at fault: "entry \"4\": no \"display\" text".
std::optional<HotKeyTable> decodeHotKeyTable(std::string_view text, std::string* why = nullptr);

}  // namespace pivora

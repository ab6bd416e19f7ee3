// JSON form of the saved shortcut table. nlohmann::json reports failures by throwing; they
// are caught here and become "no table".
#include "settings/hot_key_table.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace pivora {
namespace {

using Json = nlohmann::ordered_json;

// Converts the shortcut table to JSON text and back. Decoding checks each value as a spec before
// it looks at the key, so a malformed spec fails the whole table even under an unknown action,
// while a sound spec under such a key is just skipped. The number reader used for both integer
// fields handles unsigned and signed JSON integers separately, so that neither 4294967296 nor -1
// is squeezed into 32 bits; a fraction such as 4.0 is refused as well.
std::optional<std::uint32_t> unsigned32(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    const auto value = found->get<std::int64_t>();
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Sets `why` only on failure and names the first field at fault, in the order keyCode, modifiers,
// display.
std::optional<HotKeySpec> decodeSpec(const Json& object, std::string& why) {
    if (!object.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    const std::optional<std::uint32_t> keyCode = unsigned32(object, "keyCode");
    const std::optional<std::uint32_t> modifiers = unsigned32(object, "modifiers");
    const auto display = object.find("display");
    if (!keyCode) why = "no \"keyCode\" from 0 to 4294967295";
    else if (!modifiers) why = "no \"modifiers\" from 0 to 4294967295";
    else if (display == object.end() || !display->is_string()) why = "no \"display\" text";
    else return HotKeySpec{*keyCode, *modifiers, display->get<std::string>()};
    return std::nullopt;
}

std::optional<HotKeyAction> actionOfKey(std::string_view key) {
    int raw = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), raw);
    // The whole key must be a number, so "4x" is refused although from_chars reads the 4. "04"
    // passes and means the same action as "4".
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return HotKeyAction::fromRawValue(raw);
}

}  // namespace

std::string encodeHotKeyTable(const HotKeyTable& table) {
    Json document = Json::object();
    for (const auto& [action, spec] : table) {
        Json object = Json::object();
        object["keyCode"] = spec.keyCode;
        object["modifiers"] = spec.modifiers;
        object["display"] = spec.display;
        document[std::to_string(action.rawValue())] = std::move(object);
    }
    // An indent of -1 selects the compact form. Without the replace handler, dump() would throw on
    // a display text that is not valid UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HotKeyTable> decodeHotKeyTable(std::string_view text, std::string* why) {
    const auto fail = [&](std::string what) -> std::optional<HotKeyTable> {
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        return fail("not JSON: error at character " + std::to_string(error.byte));
    } catch (const Json::exception&) {
        return fail("not JSON");
    }
    if (!document.is_object()) return fail("not a JSON object");
    HotKeyTable table;
    for (const auto& [key, value] : document.items()) {
        std::string reason;
        const std::optional<HotKeySpec> spec = decodeSpec(value, reason);
        if (!spec) return fail("entry \"" + key + "\": " + reason);
        // When two keys name the same action, as "4" and "04" do, the later entry wins.
        if (const std::optional<HotKeyAction> action = actionOfKey(key)) table.insert_or_assign(*action, *spec);
    }
    return table;
}

}  // namespace pivora

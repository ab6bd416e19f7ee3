// The stored form of the saved registrations: one compact UTF-8 JSON document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "persistence/saved_registrations.h"

namespace pivora {

// Keys in a fixed order and optional keys left out when absent, so that one state always
// gives the same bytes and an unchanged document compares equal to the stored one.
// Nothing when a value has no stored form: a time that is not finite, a slot outside 0
// to 3, or text that is not valid UTF-8.
std::optional<std::string> encodeSavedRegistrations(const SavedRegistrations& registrations);

// The document, whatever its version; nothing when it is unreadable as a whole: not
// JSON, a key repeated in an object, a required key missing, null or of another type,
// an integer with a fraction or outside its field's range (a "slot" outside 0 to 3
// included), a time that is not finite, or an optional key of another type. Keys it
// does not know are ignored; a "current" outside its window list, an empty window list
// and two slots of the same display and index are read as they are.
std::optional<SavedRegistrations> decodeSavedRegistrations(std::string_view text);

// One saved window as its JSON object, for the documents that embed saved windows: the
// same keys, order and rules as above. Nothing when a time is not finite; text that is not
// valid UTF-8 fails when the document is dumped.
std::optional<nlohmann::ordered_json> encodeSavedWindow(const SavedWindow& window);
std::optional<SavedWindow> decodeSavedWindow(const nlohmann::json& value);

}  // namespace pivora

// The stored form of the restore candidates: one compact UTF-8 JSON document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "persistence/restore_candidates.h"

namespace pivora {

// Keys in a fixed order and optional keys left out when absent, so that one state always
// gives the same bytes. Nothing when a value has no stored form: a time that is not
// finite or text that is not valid UTF-8.
std::optional<std::string> encodeRestoreCandidates(const RestoreCandidates& candidates);

// The document, or nothing when it is unreadable: not JSON, a key repeated in an object, a
// version other than 1, a required key missing, null or of another type, an integer with
// a fraction or outside 32 bits, a "slot" outside 0 to 3, a time that is not finite, an
// optional key of another type, or an anchor that is not a readable saved window. Keys it
// does not know are ignored; optional keys that are missing or null read as absent.
std::optional<RestoreCandidates> decodeRestoreCandidates(std::string_view text);

}  // namespace pivora

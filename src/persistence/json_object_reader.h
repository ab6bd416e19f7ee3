// Strict reading of stored JSON documents: a document that names a key twice is refused,
// and each member is read with its exact JSON type and range. The first failed read marks
// the reader failed; the caller checks ok() once at the end and then refuses the whole
// object, so that no half-read document is ever taken as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pivora {

// The document, or nothing when the text is not JSON or an object in it repeats a key
// (which value a reader would take is then a guess).
std::optional<nlohmann::json> parseStrictJson(std::string_view text);

class JsonObjectReader {
public:
    // Fails at once when `value` is not an object.
    explicit JsonObjectReader(const nlohmann::json& value);

    // Required members: missing, null or of another type fails and gives a zero value.
    std::string string(const char* key);
    // A JSON integer (no fraction, no exponent form) within [min, max].
    std::int64_t integer(const char* key, std::int64_t min, std::int64_t max);
    // Any finite JSON number.
    double number(const char* key);
    // An array; an empty one on failure.
    const nlohmann::json& array(const char* key);

    // Optional members: missing or null is none; another type fails.
    std::optional<std::string> optionalString(const char* key);
    std::optional<double> optionalNumber(const char* key);
    std::optional<std::int64_t> optionalInteger(const char* key, std::int64_t min, std::int64_t max);

    bool ok() const { return ok_; }

private:
    // The member when present and not null; marks the reader failed when it is required.
    const nlohmann::json* member(const char* key, bool required);
    // The integer `value` within [min, max]; 0 and the reader failed otherwise.
    std::int64_t integerOf(const nlohmann::json& value, std::int64_t min, std::int64_t max);
    // Marks the reader failed unless `valid`; gives `valid`.
    bool check(bool valid);

    const nlohmann::json& object_;
    bool ok_;
};

}  // namespace pivora

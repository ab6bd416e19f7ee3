// Strict JSON parsing and typed member reads. nlohmann::json reports failures by throwing;
// every throw is caught here.
#include "persistence/json_object_reader.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace pivora {

using Json = nlohmann::json;

namespace {

bool isFiniteNumber(const Json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

}  // namespace

std::optional<Json> parseStrictJson(std::string_view text) {
    // The keys seen so far in each object being parsed, innermost last.
    std::vector<std::set<std::string>> keys;
    bool repeated = false;
    const auto watch = [&keys, &repeated](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: keys.emplace_back(); break;
            case Json::parse_event_t::key:
                if (!keys.back().insert(parsed.get<std::string>()).second) repeated = true;
                break;
            case Json::parse_event_t::object_end: keys.pop_back(); break;
            default: break;
        }
        return true;
    };
    try {
        Json document = Json::parse(text.begin(), text.end(), watch);
        if (repeated) return std::nullopt;
        return document;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

JsonObjectReader::JsonObjectReader(const Json& value) : object_(value), ok_(value.is_object()) {}

const Json* JsonObjectReader::member(const char* key, bool required) {
    if (!ok_) return nullptr;
    const auto found = object_.find(key);
    if (found != object_.end() && !found->is_null()) return &*found;
    if (required) ok_ = false;
    return nullptr;
}

bool JsonObjectReader::check(bool valid) {
    if (!valid) ok_ = false;
    return valid;
}

std::string JsonObjectReader::string(const char* key) {
    const Json* value = member(key, true);
    if (!value) return {};
    return check(value->is_string()) ? value->get<std::string>() : std::string();
}

std::int64_t JsonObjectReader::integer(const char* key, std::int64_t min, std::int64_t max) {
    const Json* value = member(key, true);
    if (!value) return 0;
    return integerOf(*value, min, max);
}

std::optional<std::int64_t> JsonObjectReader::optionalInteger(const char* key, std::int64_t min, std::int64_t max) {
    const Json* value = member(key, false);
    if (!value) return std::nullopt;
    const std::int64_t read = integerOf(*value, min, max);
    if (!ok_) return std::nullopt;
    return read;
}

std::int64_t JsonObjectReader::integerOf(const Json& value, std::int64_t min, std::int64_t max) {
    // A value beyond 64 bits parses as a floating-point number and is refused with the
    // fractions; one above the signed 64-bit range is an unsigned integer, refused here.
    if (!check(value.is_number_integer() &&
               (!value.is_number_unsigned() ||
                value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))))
        return 0;
    const auto raw = value.get<std::int64_t>();
    return check(raw >= min && raw <= max) ? raw : 0;
}

double JsonObjectReader::number(const char* key) {
    const Json* value = member(key, true);
    if (!value) return 0;
    return check(isFiniteNumber(*value)) ? value->get<double>() : 0;
}

const Json& JsonObjectReader::array(const char* key) {
    // Never destroyed: a decoder may still run on another thread while the process ends.
    static const Json* const empty = new Json(Json::array());
    const Json* value = member(key, true);
    if (!value) return *empty;
    return check(value->is_array()) ? *value : *empty;
}

std::optional<std::string> JsonObjectReader::optionalString(const char* key) {
    const Json* value = member(key, false);
    if (!value) return std::nullopt;
    if (!check(value->is_string())) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> JsonObjectReader::optionalNumber(const char* key) {
    const Json* value = member(key, false);
    if (!value) return std::nullopt;
    if (!check(isFiniteNumber(*value))) return std::nullopt;
    return value->get<double>();
}

}  // namespace pivora

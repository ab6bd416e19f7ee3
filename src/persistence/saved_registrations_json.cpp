// Encoding and strict decoding of the saved-registrations document.
#include "persistence/saved_registrations_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "persistence/json_object_reader.h"

namespace pivora {

namespace {

// Insertion order is the writing order.
using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t uint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t lastSlot = SlotID::storage.back().rawValue;

bool isWritable(const SavedWindow& window) {
    // Ticks are read back as signed 64-bit integers.
    return std::isfinite(window.launchTime) && (!window.goneAt || std::isfinite(*window.goneAt)) &&
           (!window.bootStart || window.bootStart->ticks <= std::uint64_t(int64Max));
}

OrderedJson encodeWindow(const SavedWindow& window) {
    OrderedJson object = OrderedJson::object();
    object["bundleID"] = window.bundleID;
    object["pid"] = window.pid;
    object["launchTime"] = window.launchTime;
    object["windowID"] = window.windowID;
    if (window.startTimeSource) object["startTimeSource"] = *window.startTimeSource;
    if (window.goneAt) object["goneAt"] = *window.goneAt;
    if (window.identifiedBy) object["identifiedBy"] = *window.identifiedBy;
    if (window.keptBecause) object["keptBecause"] = *window.keptBecause;
    if (window.windowClass) object["windowClass"] = *window.windowClass;
    if (window.bootStart) {
        object["bootID"] = window.bootStart->bootID;
        object["startTicks"] = window.bootStart->ticks;
    }
    return object;
}

OrderedJson encodeSlot(const SavedSlot& slot) {
    OrderedJson windows = OrderedJson::array();
    for (const SavedWindow& window : slot.windows) windows.push_back(encodeWindow(window));
    OrderedJson object = OrderedJson::object();
    object["display"] = slot.display;
    object["slot"] = slot.slot.rawValue;
    object["current"] = slot.current;
    object["windows"] = std::move(windows);
    return object;
}

std::optional<SavedWindow> decodeWindow(const Json& value) {
    JsonObjectReader reader(value);
    SavedWindow window{
        .bundleID = reader.string("bundleID"),
        .pid = static_cast<std::int32_t>(reader.integer("pid", int32Min, int32Max)),
        .launchTime = reader.number("launchTime"),
        .windowID = static_cast<std::uint32_t>(reader.integer("windowID", 0, uint32Max)),
        .startTimeSource = reader.optionalString("startTimeSource"),
        .goneAt = reader.optionalNumber("goneAt"),
        .identifiedBy = reader.optionalString("identifiedBy"),
        .keptBecause = reader.optionalString("keptBecause"),
        .windowClass = reader.optionalString("windowClass"),
    };
    std::optional<std::string> bootID = reader.optionalString("bootID");
    const std::optional<std::int64_t> ticks = reader.optionalInteger("startTicks", 0, int64Max);
    // The two name one start together; either alone is a damaged record.
    if (!reader.ok() || bootID.has_value() != ticks.has_value()) return std::nullopt;
    if (bootID) window.bootStart = BootStart{std::move(*bootID), static_cast<std::uint64_t>(*ticks)};
    return window;
}

std::optional<SavedSlot> decodeSlot(const Json& value) {
    JsonObjectReader reader(value);
    SavedSlot slot{
        .display = reader.string("display"),
        .slot = SlotID{static_cast<int>(reader.integer("slot", 0, lastSlot))},
        .current = static_cast<int>(reader.integer("current", int32Min, int32Max)),
        .windows = {},
    };
    for (const Json& element : reader.array("windows")) {
        std::optional<SavedWindow> window = decodeWindow(element);
        if (!window) return std::nullopt;
        slot.windows.push_back(std::move(*window));
    }
    if (!reader.ok()) return std::nullopt;
    return slot;
}

}  // namespace

std::optional<std::string> encodeSavedRegistrations(const SavedRegistrations& registrations) {
    OrderedJson slots = OrderedJson::array();
    for (const SavedSlot& slot : registrations.slots) {
        if (slot.slot.rawValue < 0 || slot.slot.rawValue > lastSlot) return std::nullopt;
        for (const SavedWindow& window : slot.windows)
            if (!isWritable(window)) return std::nullopt;
        slots.push_back(encodeSlot(slot));
    }
    OrderedJson document = OrderedJson::object();
    document["version"] = registrations.version;
    document["slots"] = std::move(slots);
    try {
        return document.dump();
    } catch (const OrderedJson::exception&) {
        return std::nullopt;  // text that is not valid UTF-8
    }
}

std::optional<OrderedJson> encodeSavedWindow(const SavedWindow& window) {
    if (!isWritable(window)) return std::nullopt;
    return encodeWindow(window);
}

std::optional<SavedWindow> decodeSavedWindow(const Json& value) { return decodeWindow(value); }

std::optional<SavedRegistrations> decodeSavedRegistrations(std::string_view text) {
    const std::optional<Json> document = parseStrictJson(text);
    if (!document) return std::nullopt;
    JsonObjectReader reader(*document);
    SavedRegistrations registrations{static_cast<int>(reader.integer("version", int32Min, int32Max)), {}};
    for (const Json& element : reader.array("slots")) {
        std::optional<SavedSlot> slot = decodeSlot(element);
        if (!slot) return std::nullopt;
        registrations.slots.push_back(std::move(*slot));
    }
    if (!reader.ok()) return std::nullopt;
    return registrations;
}

}  // namespace pivora

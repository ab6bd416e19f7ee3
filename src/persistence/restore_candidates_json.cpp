// Encoding and strict decoding of the restore-candidates document.
#include "persistence/restore_candidates_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "display/slot_id.h"
#include "persistence/json_object_reader.h"
#include "persistence/saved_registrations_json.h"

namespace pivora {

namespace {

// Insertion order is the writing order.
using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// The bounds are held in 64 bits so that "version" is compared before the cast to int in
// decodeRestoreCandidates could narrow it.
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
// A candidate fills a slot of the saved registrations, which hold no other.
constexpr std::int64_t lastSlot = SlotID::storage.back().rawValue;

// An absent time passes, since it is simply not written. A NaN or an infinity has to be caught
// here because the JSON library would write it as null, which an optional read takes for an absent
// time.
bool isFinite(const std::optional<double>& time) { return !time || std::isfinite(*time); }

// Nothing from here travels up through encodeGroup to encodeRestoreCandidates, so one entry that
// cannot be stored fails the whole document instead of silently dropping out of it.
std::optional<OrderedJson> encodeEntry(const SkeletonEntry& entry) {
    if (!isFinite(entry.lostAt)) return std::nullopt;
    OrderedJson object = OrderedJson::object();
    object["bundleID"] = entry.bundleID;
    if (entry.anchor) {
        std::optional<OrderedJson> anchor = encodeSavedWindow(*entry.anchor);
        if (!anchor) return std::nullopt;
        object["anchor"] = std::move(*anchor);
    }
    // The value is tested for presence, not for truth: a known false is written as false and stays
    // distinct from unknown, which leaves no key.
    if (entry.wasCurrent) object["wasCurrent"] = *entry.wasCurrent;
    if (entry.lostAt) object["lostAt"] = *entry.lostAt;
    if (entry.windowClass) object["windowClass"] = *entry.windowClass;
    return object;
}

std::optional<OrderedJson> encodeGroup(const CandidateSlot& group) {
    if (!isFinite(group.savedAt)) return std::nullopt;
    OrderedJson object = OrderedJson::object();
    object["display"] = group.display;
    object["slot"] = group.slot;
    object["bundleIDs"] = group.bundleIDs;
    // An empty list is still written, as []. decodeGroup reads that back as a present, empty list,
    // while a missing key reads back as no list.
    if (group.entries) {
        OrderedJson entries = OrderedJson::array();
        for (const SkeletonEntry& entry : *group.entries) {
            std::optional<OrderedJson> encoded = encodeEntry(entry);
            if (!encoded) return std::nullopt;
            entries.push_back(std::move(*encoded));
        }
        object["entries"] = std::move(entries);
    }
    if (group.savedAt) object["savedAt"] = *group.savedAt;
    return object;
}

// A member the object reader has no optional read for: none when missing or null.
const Json* optionalMember(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    // The pointer leads into the parsed document, so it holds only while the document in
    // decodeRestoreCandidates lives. Callers copy what they need from it at once.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Required and simple optional keys go through the reader, which gathers failures until ok() is
// asked. The anchor and the flag are read from the raw value afterwards.
std::optional<SkeletonEntry> decodeEntry(const Json& value) {
    JsonObjectReader reader(value);
    SkeletonEntry entry{
        .bundleID = reader.string("bundleID"),
        .anchor = {},
        .wasCurrent = {},
        .lostAt = reader.optionalNumber("lostAt"),
        .windowClass = reader.optionalString("windowClass"),
    };
    if (!reader.ok()) return std::nullopt;
    if (const Json* anchor = optionalMember(value, "anchor")) {
        entry.anchor = decodeSavedWindow(*anchor);
        // An anchor that is there but unreadable fails the entry, and with it the document.
        // Treating it as absent would lose a saved window without notice.
        if (!entry.anchor) return std::nullopt;
    }
    if (const Json* wasCurrent = optionalMember(value, "wasCurrent")) {
        // The type is checked first because get<bool>() throws on any other type. A 0 or 1 is
        // therefore refused, not converted.
        if (!wasCurrent->is_boolean()) return std::nullopt;
        entry.wasCurrent = wasCurrent->get<bool>();
    }
    return entry;
}

// Works like decodeEntry. The "slot" range ends at the last storage slot, so the cast to int
// cannot lose anything.
std::optional<CandidateSlot> decodeGroup(const Json& value) {
    JsonObjectReader reader(value);
    CandidateSlot group{
        .display = reader.string("display"),
        .slot = static_cast<int>(reader.integer("slot", 0, lastSlot)),
        .bundleIDs = {},
        .entries = {},
        .savedAt = reader.optionalNumber("savedAt"),
    };
    for (const Json& bundleID : reader.array("bundleIDs")) {
        if (!bundleID.is_string()) return std::nullopt;
        group.bundleIDs.push_back(bundleID.get<std::string>());
    }
    // Asked only after the loop, because reading "bundleIDs" can itself fail, along with the reads
    // that filled the group above.
    if (!reader.ok()) return std::nullopt;
    if (const Json* entries = optionalMember(value, "entries")) {
        if (!entries->is_array()) return std::nullopt;
        // Makes the list present before any element is read, so that [] does not end up as an
        // absent list.
        group.entries.emplace();
        for (const Json& element : *entries) {
            std::optional<SkeletonEntry> entry = decodeEntry(element);
            if (!entry) return std::nullopt;
            group.entries->push_back(std::move(*entry));
        }
    }
    return group;
}

}  // namespace

// Builds the groups first and the outer object last; the keys come out in the order they are
// assigned here. A failure at any depth gives nothing, never a partial text.
std::optional<std::string> encodeRestoreCandidates(const RestoreCandidates& candidates) {
    if (!std::isfinite(candidates.savedAt)) return std::nullopt;
    OrderedJson groups = OrderedJson::array();
    for (const CandidateSlot& group : candidates.slots) {
        std::optional<OrderedJson> encoded = encodeGroup(group);
        if (!encoded) return std::nullopt;
        groups.push_back(std::move(*encoded));
    }
    OrderedJson document = OrderedJson::object();
    document["version"] = candidates.version;
    document["savedAt"] = candidates.savedAt;
    document["slots"] = std::move(groups);
    // Strings were put into the document unchecked. dump() verifies their encoding while writing
    // and throws on bad bytes, so this one place covers the text of all groups, entries and
    // anchors.
    try {
        return document.dump();
    } catch (const OrderedJson::exception&) {
        return std::nullopt;  // text that is not valid UTF-8
    }
}

std::optional<RestoreCandidates> decodeRestoreCandidates(std::string_view text) {
    const std::optional<Json> document = parseStrictJson(text);
    if (!document) return std::nullopt;
    JsonObjectReader reader(*document);
    RestoreCandidates candidates{
        .version = static_cast<int>(reader.integer("version", int32Min, int32Max)),
        .savedAt = reader.number("savedAt"),
        .slots = {},
    };
    for (const Json& element : reader.array("slots")) {
        std::optional<CandidateSlot> group = decodeGroup(element);
        if (!group) return std::nullopt;
        candidates.slots.push_back(std::move(*group));
    }
    // The reader's range lets any 32-bit version through, so a version 2 document gets as far as
    // this line and is refused here. The reader is asked last so that a failed read of "slots"
    // counts too.
    if (!reader.ok() || candidates.version != RestoreCandidates::currentVersion) return std::nullopt;
    return candidates;
}

}  // namespace pivora

// A per-slot table with a default: the engine keeps its window lists, shown indices and
// tallies per slot in such tables. A key once written stays listed; there is no removal.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "display/display_registry.h"
#include "display/slot_key.h"

namespace pivora {

template <typename Value>
class SlotTable {
public:
    explicit SlotTable(Value fallback = Value{}) : fallback_(std::move(fallback)) {}

    // The stored value, or the fallback for a key never written.
    const Value& operator[](const SlotKey& key) const {
        const auto it = storage_.find(key);
        return it == storage_.end() ? fallback_ : it->second;
    }

    // Stores the value, also when it equals the fallback: the key is listed from then on.
    void set(const SlotKey& key, Value value) { storage_.insert_or_assign(key, std::move(value)); }

    // The stored keys together with every visible slot, sorted: slots of displays no longer
    // active appear after the active ones for as long as the table holds them.
    std::vector<SlotKey> allKeys(const DisplayRegistry& registry) const {
        std::vector<SlotKey> keys;
        keys.reserve(storage_.size());
        for (const auto& entry : storage_) keys.push_back(entry.first);
        return registry.withActiveKeys(std::move(keys));
    }

    friend bool operator==(const SlotTable&, const SlotTable&) = default;

private:
    std::unordered_map<SlotKey, Value> storage_;
    Value fallback_;
};

}  // namespace pivora

// One slot of one display. Its names and its order come from the display registry,
// so the key itself has equality and a hash but no ordering of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "display/slot_id.h"

namespace pivora {

struct SlotKey {
    std::string display;  // the display identifier, "main" before any display is known
    SlotID slot;

    friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

}  // namespace pivora

template <>
struct std::hash<pivora::SlotKey> {
    std::size_t operator()(const pivora::SlotKey& key) const noexcept {
        const std::size_t h = std::hash<std::string>{}(key.display);
        return h ^ (std::hash<int>{}(key.slot.rawValue) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

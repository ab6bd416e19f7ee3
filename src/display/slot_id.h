// A slot's index within its display's layout: the position of its cell in the preset.
#pragma once

#include <array>
#include <compare>

namespace pivora {

struct SlotID {
    int rawValue = 0;  // 0 to 3: a layout has at most four slots

    // All four identifiers in order; the settings window walks it to find the slots a
    // layout lacks.
    static const std::array<SlotID, 4> storage;

    friend constexpr auto operator<=>(const SlotID&, const SlotID&) = default;
};

inline constexpr std::array<SlotID, 4> SlotID::storage{SlotID{0}, SlotID{1}, SlotID{2}, SlotID{3}};

}  // namespace pivora

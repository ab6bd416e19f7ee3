// What a client's WM_NORMAL_HINTS (ICCCM 4.1.2.3) let a window manager give it: the size it
// will answer a resize request with, so that an answer equal to the present size is known
// without asking.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pivora {

// The 32-bit items of a whole WM_SIZE_HINTS value.
constexpr std::uint32_t sizeHintsLongs = 18;

struct ClientSize {
    std::int32_t width = 0, height = 0;
    bool operator==(const ClientSize&) const = default;
};

struct SizeHints {
    std::optional<ClientSize> minimum, maximum;

    // From the property's 32-bit items; no hints from a missing or short value. A base size
    // stands in for a missing minimum.
    static SizeHints parse(const std::optional<std::vector<std::uint32_t>>& values);
    // The requested client size held within the minimum and the maximum.
    ClientSize answer(ClientSize requested) const;
};

}  // namespace pivora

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

// An aspect ratio, width over height.
struct AspectRatio {
    std::int32_t width = 0, height = 0;
};

struct SizeHints {
    std::optional<ClientSize> minimum, maximum, base, increment;
    std::optional<AspectRatio> minAspect, maxAspect;

    // From the property's 32-bit items; no hints from a missing or short value.
    static SizeHints parse(const std::optional<std::vector<std::uint32_t>>& values);
    // The largest size within `requested` that the hints allow, which window managers give
    // as it is asked: held within the minimum (the base standing in for a missing one) and
    // the maximum, rounded down to whole increments over the base (the minimum standing in
    // for a missing one), then fitted to the aspect range over the base by giving up width
    // or height. Only a minimum above `requested` makes it larger.
    ClientSize answer(ClientSize requested) const;
    // The increments it grows in, 1 where it gives none.
    ClientSize step() const;
};

}  // namespace pivora

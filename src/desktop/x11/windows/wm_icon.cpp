// Walking _NET_WM_ICON's icons without trusting their sizes.
#include "desktop/x11/windows/wm_icon.h"

#include <algorithm>

namespace pivora {

// Walks the array once, remembering only the offset and longer edge of the best icon so far, and
// copies pixels for the chosen one alone after the walk.
std::optional<ApplicationIcon> nearestWmIcon(const std::vector<std::uint32_t>& values, std::uint32_t side) {
    std::optional<std::size_t> best;  // offset of the chosen icon's width
    std::uint32_t bestEdge = 0;
    // With edges 16, 32, 64 and 128, a side of 48 picks 64 and a side of 256 picks 128.
    const auto better = [side](std::uint32_t edge, std::uint32_t current) {
        const bool large = edge >= side, currentLarge = current >= side;
        if (large != currentLarge) return large;
        return large ? edge < current : edge > current;
    };
    std::size_t at = 0;
    while (values.size() - at >= 2) {
        const std::uint64_t width = values[at], height = values[at + 1];
        const std::uint64_t pixels = width * height;
        // The 64-bit product of two 32-bit sizes cannot overflow, and this bound keeps `at` within
        // the array, so the unsigned subtractions never wrap.
        if (pixels == 0 || pixels > values.size() - at - 2) break;
        const auto edge = std::uint32_t(std::max(width, height));
        if (!best || better(edge, bestEdge)) {
            best = at;
            bestEdge = edge;
        }
        at += 2 + pixels;
    }
    if (!best) return std::nullopt;
    ApplicationIcon icon{values[*best], values[*best + 1], {}};
    const auto first = values.begin() + std::ptrdiff_t(*best + 2);
    icon.argb.assign(first, first + std::ptrdiff_t(std::size_t(icon.width) * icon.height));
    return icon;
}

}  // namespace pivora

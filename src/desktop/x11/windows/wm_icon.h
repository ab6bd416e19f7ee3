// Choosing one icon among those a window's _NET_WM_ICON holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/processes.h"

namespace pivora {

// The most of _NET_WM_ICON we read: 1 MiB, a 512 × 512 icon with a few smaller ones.
inline constexpr std::uint32_t wmIconMaxLongs = 1 << 18;

// EWMH 5.9: _NET_WM_ICON is an array of width, height and width × height ARGB cardinals,
// one icon after another. The smallest icon at least `side` pixels on its longer edge, else
// the largest; an icon cut short (by the read's bound) or of zero size ends the array.
std::optional<ApplicationIcon> nearestWmIcon(const std::vector<std::uint32_t>& values, std::uint32_t side);

}  // namespace pivora

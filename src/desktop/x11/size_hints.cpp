// The size bounds of WM_NORMAL_HINTS.
#include "desktop/x11/size_hints.h"

#include <algorithm>

namespace pivora {
namespace {

// ICCCM 4.1.2.3 flags and the items of WM_SIZE_HINTS.
constexpr std::uint32_t pMinSize = 16, pMaxSize = 32, pBaseSize = 256;
constexpr std::size_t minItem = 5, maxItem = 7, baseItem = 15;

ClientSize sizeAt(const std::vector<std::uint32_t>& values, std::size_t item) {
    return {std::int32_t(std::min<std::uint32_t>(values[item], INT32_MAX)),
            std::int32_t(std::min<std::uint32_t>(values[item + 1], INT32_MAX))};
}

}  // namespace

SizeHints SizeHints::parse(const std::optional<std::vector<std::uint32_t>>& values) {
    SizeHints hints;
    if (!values || values->size() < sizeHintsLongs) return hints;
    const std::uint32_t flags = (*values)[0];
    if (flags & pMinSize) {
        hints.minimum = sizeAt(*values, minItem);
    } else if (flags & pBaseSize) {
        hints.minimum = sizeAt(*values, baseItem);
    }
    if (flags & pMaxSize) hints.maximum = sizeAt(*values, maxItem);
    return hints;
}

ClientSize SizeHints::answer(ClientSize requested) const {
    ClientSize size = requested;
    // A maximum below the minimum is the client's mistake; the minimum wins, as it is applied last.
    if (maximum && maximum->width > 0) size.width = std::min(size.width, maximum->width);
    if (maximum && maximum->height > 0) size.height = std::min(size.height, maximum->height);
    if (minimum) {
        size.width = std::max(size.width, minimum->width);
        size.height = std::max(size.height, minimum->height);
    }
    return size;
}

}  // namespace pivora

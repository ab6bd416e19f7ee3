// The size constraints of WM_NORMAL_HINTS.
#include "desktop/x11/windows/size_hints.h"

#include <algorithm>

namespace pivora {
namespace {

// ICCCM 4.1.2.3 flags and the items of WM_SIZE_HINTS.
constexpr std::uint32_t pMinSize = 16, pMaxSize = 32, pResizeInc = 64, pAspect = 128, pBaseSize = 256;
constexpr std::size_t minItem = 5, maxItem = 7, incrementItem = 9, minAspectItem = 11, maxAspectItem = 13,
                      baseItem = 15;

ClientSize sizeAt(const std::vector<std::uint32_t>& values, std::size_t item) {
    return {std::int32_t(std::min<std::uint32_t>(values[item], INT32_MAX)),
            std::int32_t(std::min<std::uint32_t>(values[item + 1], INT32_MAX))};
}

// A ratio with a zero or negative term constrains nothing.
std::optional<AspectRatio> ratioAt(const std::vector<std::uint32_t>& values, std::size_t item) {
    const ClientSize terms = sizeAt(values, item);
    if (terms.width <= 0 || terms.height <= 0) return std::nullopt;
    return AspectRatio{terms.width, terms.height};
}

// Whole steps of `step` over `origin`; a size below the origin is left as it is.
std::int32_t roundDown(std::int32_t size, std::int32_t origin, std::int32_t step) {
    if (step <= 1 || size <= origin) return size;
    return origin + (size - origin) / step * step;
}

}  // namespace

SizeHints SizeHints::parse(const std::optional<std::vector<std::uint32_t>>& values) {
    SizeHints hints;
    if (!values || values->size() < sizeHintsLongs) return hints;
    const std::uint32_t flags = (*values)[0];
    if (flags & pMinSize) hints.minimum = sizeAt(*values, minItem);
    if (flags & pMaxSize) hints.maximum = sizeAt(*values, maxItem);
    if (flags & pBaseSize) hints.base = sizeAt(*values, baseItem);
    if (flags & pResizeInc) {
        const ClientSize increment = sizeAt(*values, incrementItem);
        if (increment.width > 1 || increment.height > 1) hints.increment = increment;
    }
    if (flags & pAspect) {
        hints.minAspect = ratioAt(*values, minAspectItem);
        hints.maxAspect = ratioAt(*values, maxAspectItem);
    }
    return hints;
}

ClientSize SizeHints::answer(ClientSize requested) const {
    ClientSize size = requested;
    // A maximum below the minimum is the client's mistake; the minimum wins, as it is applied last.
    if (maximum && maximum->width > 0) size.width = std::min(size.width, maximum->width);
    if (maximum && maximum->height > 0) size.height = std::min(size.height, maximum->height);
    if (const std::optional<ClientSize> low = minimum ? minimum : base) {
        size.width = std::max(size.width, low->width);
        size.height = std::max(size.height, low->height);
    }
    if (increment) {
        const ClientSize origin = base ? *base : minimum.value_or(ClientSize{});
        size.width = roundDown(size.width, origin.width, increment->width);
        size.height = roundDown(size.height, origin.height, increment->height);
    }
    // The aspect range holds over the base alone (never the minimum). A window too wide gives
    // up width, then the height follows the width as window managers fit it (openbox keeps
    // the width and rounds the height down), so the answer is one they keep as it is.
    const ClientSize over = base.value_or(ClientSize{});
    std::int64_t width = size.width - over.width;
    std::int64_t height = size.height - over.height;
    if (maxAspect && height > 0 && width * maxAspect->height > height * maxAspect->width) {
        width = std::max<std::int64_t>(1, height * maxAspect->width / maxAspect->height);
    }
    if (minAspect && width > 0 && height * minAspect->width > width * minAspect->height) {
        height = std::max<std::int64_t>(1, width * minAspect->height / minAspect->width);
    }
    size.width = std::int32_t(width + over.width);
    size.height = std::int32_t(height + over.height);
    return size;
}

ClientSize SizeHints::step() const {
    if (!increment) return {1, 1};
    return {std::max(1, increment->width), std::max(1, increment->height)};
}

}  // namespace pivora

// The visible frame a window belongs to, and its frame inside it.
#include "settings-window/window_fit.h"

#include <algorithm>

namespace pivora {
namespace {

double overlap(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

// The start of a span of `length` inside [low, low + room), as near `start` as it can be.
double clamped(double start, double length, double low, double room) {
    return std::max(low, std::min(start, low + room - length));
}

}  // namespace

Rect fitInsideVisibleFrame(const Rect& frame, const std::vector<Rect>& visibleFrames, const Rect& fallback,
                           Size minimum) {
    Rect area = fallback;
    double most = 0;
    for (const Rect& visible : visibleFrames) {
        if (const double shared = overlap(frame, visible); shared > most) {
            most = shared;
            area = visible;
        }
    }
    const double width = std::max(minimum.width, std::min(frame.width, area.width));
    const double height = std::max(minimum.height, std::min(frame.height, area.height));
    return {clamped(frame.x, width, area.x, area.width), clamped(frame.y, height, area.y, area.height), width, height};
}

}  // namespace pivora

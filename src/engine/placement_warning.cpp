// The placement warnings of a window's frame against its slot's frame.
#include "engine/placement_warning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/frame_fit.h"
#include "worker/rect.h"

namespace pivora {

namespace {

// Small enough for a toolkit to round a size to, large enough to count as a misfit.
constexpr double sizeSlack = 2;
constexpr double shortfallSlack = 20;
constexpr double positionSlack = 2;

// A dimension in whole points, truncated toward zero as rectangles are in the log. The
// printf form stays defined for values no integer holds; adding 0 turns -0 into 0.
std::string whole(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(value) + 0.0);
    return text;
}

}  // namespace

std::optional<std::string> placementWarning(const Rect& target, const Rect& actual, Size step) {
    std::vector<std::string> warnings;
    if (actual.width > target.width + sizeSlack) {
        warnings.push_back("min width " + whole(actual.width) + " > slot " + whole(target.width) +
                           " — OVERLAPS OTHER SLOT");
    }
    if (actual.height > target.height + sizeSlack) {
        warnings.push_back("min height " + whole(actual.height) + " > slot " + whole(target.height));
    }
    // Short by less than one size step is as close as the window can come.
    const double shortWidth = std::max(shortfallSlack, stepShortfall(step.width));
    const double shortHeight = std::max(shortfallSlack, stepShortfall(step.height));
    if (actual.width < target.width - shortWidth || actual.height < target.height - shortHeight) {
        // Size hints, a manager that tiled the window or one that answered otherwise: what
        // was seen, not a guess at why.
        warnings.push_back("smaller than slot " + shortText(actual) + ", asked " + whole(target.width) + "x" +
                           whole(target.height));
    }
    if (std::abs(actual.x - target.x) > positionSlack || std::abs(actual.y - target.y) > positionSlack) {
        warnings.push_back("position off " + shortText(actual));
    }
    if (warnings.empty()) return std::nullopt;
    std::string joined = warnings.front();
    for (std::size_t i = 1; i < warnings.size(); ++i) joined += "; " + warnings[i];
    return joined;
}

}  // namespace pivora

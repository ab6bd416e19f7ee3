// Rectangle comparison and log text.
#include "worker/rect.h"

#include <cmath>
#include <cstdint>

namespace pivora {

namespace {

bool within(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// A value truncated towards zero. Values that no 64-bit integer holds read "nan", "inf"
// or "-inf" instead of being converted (the conversion would be undefined).
std::string wholeNumber(double value) {
    if (std::isnan(value)) return "nan";
    const double truncated = std::trunc(value);
    // 2^63 is exact in a double; [-2^63, 2^63) is the range of std::int64_t.
    constexpr double limit = 9223372036854775808.0;
    if (truncated >= limit) return "inf";
    if (truncated < -limit) return "-inf";
    return std::to_string(static_cast<std::int64_t>(truncated));
}

}  // namespace

bool approxEqual(const Rect& a, const Rect& b, double tolerance) {
    return within(a.x, b.x, tolerance) && within(a.y, b.y, tolerance) && within(a.width, b.width, tolerance) &&
           within(a.height, b.height, tolerance);
}

std::string shortText(const Rect& rect) {
    return "(" + wholeNumber(rect.x) + "," + wholeNumber(rect.y) + " " + wholeNumber(rect.width) + "x" +
           wholeNumber(rect.height) + ")";
}

}  // namespace pivora

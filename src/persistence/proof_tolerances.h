// The tolerances of identity proofs: window frames drift by a few points between the
// window server's bounds and the accessibility frame, and start times by rounding.
#pragma once

#include <cmath>

#include "desktop/geometry.h"
#include "worker/rect.h"

namespace pivora {

// Close enough to be a candidate: each of x, y, width and height within 6 points.
inline bool isNear(const Rect& a, const Rect& b) { return approxEqual(a, b, 6); }

// The same frame: each of x, y, width and height within 3 points.
inline bool isSameFrame(const Rect& a, const Rect& b) { return approxEqual(a, b, 3); }

// The same process start: less than a millisecond apart (a NaN is never the same).
inline bool isSameStart(double a, double b) { return std::abs(a - b) < 0.001; }

}  // namespace pivora

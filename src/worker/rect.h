// The two rectangle operations every part of the system uses.
#pragma once

#include <string>

#include "desktop/geometry.h"

namespace pivora {

// Each of minimum x, minimum y, width and height differ by at most `tolerance`
// (inclusive). A rectangle with a NaN value equals nothing.
bool approxEqual(const Rect& a, const Rect& b, double tolerance);

// The log text of a rectangle, "(x,y wxh)", each value truncated towards zero; a value
// that no 64-bit integer holds reads "nan", "inf" or "-inf".
std::string shortText(const Rect& rect);

}  // namespace pivora

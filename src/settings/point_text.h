// The text form of a point kept in the user defaults: "{x, y}".
#pragma once

#include <optional>
#include <string_view>

#include "desktop/geometry.h"

namespace pivora {

// "{120, 40}", "{-3.5,2e2}"; blanks may stand around the braces, numbers and comma. None for
// any other text, and for numbers that are not finite.
std::optional<Point> parsePointText(std::string_view text);

}  // namespace pivora

// How far a window's frame, read back after placing it, is from its slot's frame, as the
// warning the settings window shows on the window's row.
#pragma once

#include <optional>
#include <string>

#include "desktop/geometry.h"

namespace pivora {

// The warnings, in this order and joined by "; ": wider or taller than the slot by more
// than 2 points (an application's minimum size), narrower or lower by more than 20 and
// by a whole size step or more (a maximum size or size increments), or more than 2 points off in
// x or y. Nothing when the frame is right.
std::optional<std::string> placementWarning(const Rect& target, const Rect& actual, Size step = {1, 1});

}  // namespace pivora

// Where a window's outer frame goes so that it lies inside the visible frame of its display,
// clear of the panels: free of any toolkit, in any one unit.
#pragma once

#include <vector>

#include "desktop/geometry.h"

namespace pivora {

// The visible frame the window overlaps most is its display's; `fallback` (the main
// display's) when it overlaps none. The frame keeps its size where it fits and shrinks to
// the visible frame where not, never below `minimum`; it moves no further than it must,
// keeping its top-left corner in view when even `minimum` is too large.
Rect fitInsideVisibleFrame(const Rect& frame, const std::vector<Rect>& visibleFrames, const Rect& fallback,
                           Size minimum);

}  // namespace pivora

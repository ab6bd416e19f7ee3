// Whether a dragged window moved with the pointer: a window move, as opposed to a click,
// a resize or a drag of something inside the window.
#pragma once

#include "desktop/geometry.h"
#include "input/drag_start.h"

namespace pivora {

struct MoveResult {
    double dx = 0, dy = 0;                // the frame's origin minus the pre-drag origin
    double pointerDX = 0, pointerDY = 0;  // the pointer minus the press position
    bool moved = false;                   // by more than 4 points in x or y
    bool sizeChanged = false;             // by more than 2 points in width or height
    // The frame lags the pointer by 40 points at most, on each axis the window does not
    // span its display on.
    bool followsPointer = false;
    // The window left the maximised state as it was dragged (xfwm4 and KWin restore it at
    // the drag): its size changed, every edge moved and it holds the pointer; a resize
    // keeps the edge opposite the one dragged.
    bool restored = false;

    bool isWindowMove() const { return moved && (restored || (!sizeChanged && followsPointer)); }

    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};

// Points a lagging window manager may trail the pointer by.
inline constexpr double followTolerance = 40;

// The later window-server frame of the dragged window, with the pointer then, against the
// press.
MoveResult evaluate(const DragStart& start, const Rect& frame, Point pointer);

}  // namespace pivora

// The move test's thresholds.
#include "input/move_test.h"

#include <algorithm>
#include <cmath>

namespace pivora {

namespace {

constexpr double moveThreshold = 4;    // points; a click jitters less
constexpr double resizeThreshold = 2;  // points; frame rounding stays below

}  // namespace

MoveResult evaluate(const DragStart& start, const Rect& frame, Point pointer) {
    MoveResult result;
    result.dx = frame.minX() - start.frame.minX();
    result.dy = frame.minY() - start.frame.minY();
    result.pointerDX = pointer.x - start.pointer.x;
    result.pointerDY = pointer.y - start.pointer.y;
    result.moved = std::max(std::abs(result.dx), std::abs(result.dy)) > moveThreshold;
    result.sizeChanged = std::abs(frame.width - start.frame.width) > resizeThreshold ||
                         std::abs(frame.height - start.frame.height) > resizeThreshold;
    // Along an axis the window spans its display on, it may stay where it was.
    result.followsPointer = (start.spansWidth || std::abs(result.dx - result.pointerDX) <= followTolerance) &&
                            (start.spansHeight || std::abs(result.dy - result.pointerDY) <= followTolerance);
    const auto edgeMoved = [](double before, double after) { return std::abs(after - before) > resizeThreshold; };
    const Rect& was = start.frame;
    result.restored = result.sizeChanged && edgeMoved(was.minX(), frame.minX()) &&
                      edgeMoved(was.maxX(), frame.maxX()) && edgeMoved(was.minY(), frame.minY()) &&
                      edgeMoved(was.maxY(), frame.maxY()) && frame.contains(pointer);
    return result;
}

}  // namespace pivora

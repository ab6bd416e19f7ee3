// Where the pointer is, followed from raw motion as the server moves it. A raw event
// carries no position: a device that moves the pointer by steps (a mouse, a touchpad)
// reports the step, which the server adds and then keeps the pointer inside the screen; one
// that sets the position (a tablet, a touch screen, a virtual machine's or a remote
// desktop's pointer) reports where it went. XTEST's device does both and its events do not
// say which: such a move is decided against where the server says the pointer ended up.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

struct PointerMove {
    enum class Kind { step, position, either };
    Kind kind = Kind::step;
    // A step, or a position in screen coordinates; an axis the device did not report is NaN
    // (no step, or the position stays).
    Point value;
};

// A device's position on an axis of `screenSize` pixels, as the server scales it: the range
// from `min` to `max` spans the screen, its last unit ending at the edge. A device without a
// range (min not below max) reports pixels.
double scaledOntoScreen(double value, double min, double max, double screenSize);

class PointerTrack {
public:
    // The screen the pointer is kept in: x from 0 to width - 1, y likewise.
    void setScreen(Size screen) { screen_ = screen; }
    Size screen() const { return screen_; }
    // Where the server says the pointer is, with no move of it pending.
    void anchor(Point at) { position_ = at; }
    // Nothing until anchored.
    std::optional<Point> position() const { return position_; }

    // True when the next move, an either-move, needs decide() first.
    bool undecided(const PointerMove& move) const { return move.kind == PointerMove::Kind::either && decided_.empty(); }
    // `moves`: the next moves to apply, which together took the pointer to `answer` (in
    // whole pixels). Decides each either-move among them so that they end there, as a
    // position where that is as good as a step and its value lies on the screen. Where no
    // reading ends there, something moved the pointer without raw motion (a warp) before
    // them: read as steps, they tell from where; with a position among them, by the rule
    // alone.
    void decide(const std::vector<PointerMove>& moves, Point answer);
    void apply(const PointerMove& move);

private:
    bool likelyPosition(const PointerMove& move) const;
    Point clipped(Point at) const;
    Point after(Point from, const PointerMove& move, bool asPosition) const;

    Size screen_;
    std::optional<Point> position_;
    std::deque<bool> decided_;  // as a position, for the either-moves to come, in order
};

}  // namespace pivora

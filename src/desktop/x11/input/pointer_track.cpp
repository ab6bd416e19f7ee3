// Following the pointer move by move, and reading XTEST's moves against the server's answer.
#include "desktop/x11/input/pointer_track.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace pivora {
namespace {

// Readings tried at most: 2 to this power. A burst that long is read as positions.
constexpr std::size_t mostUndecided = 12;

// The server answers in whole pixels while the tracked point may hold fractions: 10.7 lands on 10.
bool landsOn(Point at, Point answer) { return std::floor(at.x) == answer.x && std::floor(at.y) == answer.y; }

}  // namespace

double scaledOntoScreen(double value, double min, double max, double screenSize) {
    // Written as a negation so that a NaN bound also counts as no range.
    if (!(min < max)) return value;
    // The added unit keeps the largest value on the screen: for 0 to 65535 on 1920 pixels, 65535
    // gives about 1919.97, not 1920.
    return (value - min) * screenSize / (max - min + 1);
}

bool PointerTrack::likelyPosition(const PointerMove& move) const {
    // Remote desktops send positions, and those lie on the screen; a step may run past it.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // An axis that was not reported says nothing against a position.
    const auto onAxis = [](double value, double size) { return std::isnan(value) || (value >= 0 && value < size); };
    return onAxis(move.value.x, screen_.width > 0 ? screen_.width : unbounded) &&
           onAxis(move.value.y, screen_.height > 0 ? screen_.height : unbounded);
}

// A size of 0 means that the screen is not known, and the axis is left alone. On a width of 1920,
// 1925 becomes 1919.
Point PointerTrack::clipped(Point at) const {
    if (screen_.width > 0) at.x = std::clamp(at.x, 0.0, screen_.width - 1);
    if (screen_.height > 0) at.y = std::clamp(at.y, 0.0, screen_.height - 1);
    return at;
}

// Clips after each move, as the order matters at an edge: from 5, steps of -10 and +3 end at 3,
// not at 0.
Point PointerTrack::after(Point from, const PointerMove& move, bool asPosition) const {
    const auto axis = [asPosition](double was, double value) {
        if (std::isnan(value)) return was;
        return asPosition ? value : was + value;
    };
    return clipped({axis(from.x, move.value.x), axis(from.y, move.value.y)});
}

void PointerTrack::decide(const std::vector<PointerMove>& moves, Point answer) {
    const auto undecided = std::size_t(std::count_if(
        moves.begin(), moves.end(), [](const PointerMove& move) { return move.kind == PointerMove::Kind::either; }));
    std::vector<bool> readings;
    const std::function<bool(std::size_t, Point)> search = [&](std::size_t index, Point from) {
        if (index == moves.size()) return landsOn(from, answer);
        const PointerMove& move = moves[index];
        // A move of known kind has one reading, so it neither branches nor adds to readings.
        if (move.kind != PointerMove::Kind::either) {
            return search(index + 1, after(from, move, move.kind == PointerMove::Kind::position));
        }
        // The likelier reading first, where both end at the answer.
        const bool position = likelyPosition(move);
        for (const bool asPosition : {position, !position}) {
            // Pushed before going deeper and popped on failure, so on success readings holds one
            // entry for each either-move, in order.
            readings.push_back(asPosition);
            if (search(index + 1, after(from, move, asPosition))) return true;
            readings.pop_back();
        }
        return false;
    };
    const bool searchable = undecided <= mostUndecided;
    // Needs a known start. position_ is left as it is: apply() carries out the moves later.
    if (position_ && searchable && search(0, *position_)) {
        decided_.assign(readings.begin(), readings.end());
        return;
    }
    readings.clear();
    const bool positions = std::any_of(
        moves.begin(), moves.end(), [](const PointerMove& move) { return move.kind == PointerMove::Kind::position; });
    if (searchable && !positions) {
        // Moved without raw motion: as steps, the moves started where they end less their sum.
        Point start = answer;
        for (const PointerMove& move : moves) {
            if (move.kind == PointerMove::Kind::either) readings.push_back(false);
            if (!std::isnan(move.value.x)) start.x -= move.value.x;
            if (!std::isnan(move.value.y)) start.y -= move.value.y;
        }
        // With an answer of 100 and steps of 5 and -2, the start is 97; applying the steps then
        // leads back to 100.
        position_ = clipped(start);
    } else {
        for (const PointerMove& move : moves) {
            if (move.kind == PointerMove::Kind::either) readings.push_back(likelyPosition(move));
        }
    }
    decided_.assign(readings.begin(), readings.end());
}

// Takes one decision from the front for each either-move, so moves must be applied in the order
// decide() was given them.
void PointerTrack::apply(const PointerMove& move) {
    bool asPosition = move.kind == PointerMove::Kind::position;
    if (move.kind == PointerMove::Kind::either) {
        asPosition = decided_.empty() ? likelyPosition(move) : decided_.front();
        if (!decided_.empty()) decided_.pop_front();
    }
    // Before an anchor a step has nothing to add to; a position that reports both axes can set the
    // start.
    if (position_) position_ = after(*position_, move, asPosition);
    else if (asPosition && !std::isnan(move.value.x) && !std::isnan(move.value.y)) position_ = clipped(move.value);
}

}  // namespace pivora

// What the simulated desktop was asked to do, in the order asked: the record tests read
// to check raises, activations, moves and sizes, whatever their effect.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "desktop/geometry.h"

namespace pivora {

struct SimRequest {
    enum class Kind : std::uint8_t { raise, activate, move, resize };

    Kind kind = Kind::raise;
    std::uint32_t window = 0;  // raise, move, resize: the window's number
    std::int32_t pid = 0;      // activate: the process
    Point position;            // move: the requested position
    Size size;                 // resize: the requested size

    static SimRequest raise(std::uint32_t window) { return {Kind::raise, window, 0, {}, {}}; }
    static SimRequest activate(std::int32_t pid) { return {Kind::activate, 0, pid, {}, {}}; }
    static SimRequest move(std::uint32_t window, Point position) { return {Kind::move, window, 0, position, {}}; }
    static SimRequest resize(std::uint32_t window, Size size) { return {Kind::resize, window, 0, {}, size}; }

    friend bool operator==(const SimRequest&, const SimRequest&) = default;
};

// For test failure messages: "raise 1001", "move 1001 to (10,20)", ...
std::ostream& operator<<(std::ostream& out, const SimRequest& request);

}  // namespace pivora

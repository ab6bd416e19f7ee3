// A window of the simulated desktop, as a test describes it, with the window-manager
// quirks that apply to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/accessibility_names.h"
#include "desktop/clock.h"
#include "desktop/geometry.h"
#include "desktop/window_list.h"

namespace pivora {

struct SimQuirks {
    enum class MoveRefusal : std::uint8_t {
        none,
        fails,     // setting AXPosition gives AXError::cannotComplete and nothing moves
        noEffect,  // setting AXPosition succeeds and nothing moves
    };

    // AXRaise leaves the window just behind the front visible window of its layer.
    bool raiseLandsSecond = false;
    // A move lands this far from the requested position.
    Point moveOffset{};
    MoveRefusal refuseMove = MoveRefusal::none;
    // Moves, sizes and raises take effect this long (virtual time) after the request;
    // the request itself succeeds at once.
    Duration lateBy{};
};

struct SimWindowSpec {
    std::uint32_t number = 0;  // 0: the next free number
    std::string title{};
    std::optional<std::string> windowClass{};     // Attribute::windowClass; none: the window names none
    std::optional<std::string> windowInstance{};  // Attribute::windowInstance; alike
    std::string role{roles::window};
    std::string subrole{subroles::standardWindow};
    Rect frame{0, 0, 800, 600};  // outer frame
    Size minimumSize{};          // a smaller size set through AXSize is clamped up to it
    Size maximumSize{};          // a larger one is clamped down to it, each side not zero
    // A size set through AXSize is rounded down to whole steps over the minimum, as window
    // managers do for a terminal's character cells; zero: no steps.
    Size sizeIncrement{};
    bool minimized = false;
    bool fullScreen = false;
    std::int64_t layer = WindowLayer::normal;
    std::optional<double> alpha{};
    bool onScreen = true;  // false: unmapped, listed only with WindowListOption::all
    // Its application hid it: in no list, it reads as minimised until shown again.
    bool withdrawn = false;
    // A window a taskbar leaves out; an application with only such windows is not regular.
    bool skipTaskbar = false;
    bool utility = false;
    SimQuirks quirks{};
};

}  // namespace pivora

// How far raw motion moved the pointer. A raw event carries no position: a device that
// moves the pointer by steps (a mouse, a touchpad) reports the step, one that sets the
// position (a tablet, a touch screen, a virtual machine's absolute pointer) reports where it
// is within its own range. Which kind a device is, the server says once per device.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "desktop/geometry.h"

namespace pivora {

class X11PointerSteps {
public:
    explicit X11PointerSteps(xcb_connection_t* connection) : connection_(connection) {}

    // The step the server moved the pointer by (acceleration applied); nothing for a device
    // that sets the position or cannot be read. A device not seen before costs a round trip.
    std::optional<Point> stepOf(const xcb_input_raw_motion_event_t& motion);
    // Devices came or went: a number may now name another device.
    void forget() { bySteps_.clear(); }

private:
    bool movesBySteps(std::uint16_t device);

    xcb_connection_t* connection_;
    std::unordered_map<std::uint16_t, bool> bySteps_;
};

}  // namespace pivora

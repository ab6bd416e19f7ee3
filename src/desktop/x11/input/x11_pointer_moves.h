// Raw motion read as pointer moves. Whether a device moves the pointer by steps or sets its
// position, and over what range, the server says once per device (its valuators' mode);
// XTEST's device, which calls itself relative, does both.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "desktop/geometry.h"
#include "desktop/x11/input/pointer_track.h"

namespace pivora {

class X11PointerMoves {
public:
    explicit X11PointerMoves(xcb_connection_t* connection) : connection_(connection) {}

    // The move, a step as the server applied it (acceleration included) or a position
    // scaled from the device's range onto `screen`; nothing for a motion of other axes only
    // or a device that cannot be read. A device not seen before costs a round trip.
    std::optional<PointerMove> moveOf(const xcb_input_raw_motion_event_t& motion, Size screen);
    // Devices came or went: a number may now name another device.
    void forget() { devices_.clear(); }
    // One device's valuators changed (a tablet switched modes).
    void forget(std::uint16_t device) { devices_.erase(device); }

private:
    struct Axis {
        bool absolute = false;
        double min = 0, max = 0;  // a range only when min < max
    };
    struct Device {
        PointerMove::Kind kind = PointerMove::Kind::step;
        Axis x, y;
    };

    std::optional<Device> device(std::uint16_t id);

    xcb_connection_t* connection_;
    std::unordered_map<std::uint16_t, Device> devices_;
};

}  // namespace pivora

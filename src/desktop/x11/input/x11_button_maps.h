// The pointer buttons as clients see them. A raw event carries the button its device sent;
// the server maps it through that device's own button map (a desktop's left-handed setting
// sets it) and then through its master's (the core map `xmodmap -e 'pointer = 3 2 1'` sets),
// and every grab, button state and core event speaks of the result.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pivora {

class X11ButtonMaps {
public:
    // Selects the maps' change notices (XInput 1 DeviceMappingNotify, whose event code is
    // `xinputFirstEvent` + 11) and reads the maps of every pointer device now.
    X11ButtonMaps(xcb_connection_t* connection, xcb_window_t root, std::uint8_t xinputFirstEvent);

    // The button `physical` of `source`, attached to `master`, as clients see it; 0 for a
    // button the map turns off. A device not seen before is read now (one round trip).
    std::uint8_t logical(std::uint16_t master, std::uint16_t source, std::uint32_t physical);

    // The event, when it is one of the maps' change notices: reads that map again.
    bool handle(const xcb_generic_event_t& event);
    // An XInput 2 hierarchy change: devices added or enabled are read, removed ones forgotten.
    void hierarchyChanged(const xcb_generic_event_t& event);

private:
    // Asks for the devices' change notices, then reads their maps; an unreadable map maps
    // every button to itself.
    void watch(const std::vector<std::uint16_t>& devices);
    std::uint8_t mapped(std::uint16_t device, std::uint32_t button);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::uint8_t mappingNotify_;
    std::unordered_map<std::uint16_t, std::vector<std::uint8_t>> maps_;  // map[i]: button i + 1
};

}  // namespace pivora

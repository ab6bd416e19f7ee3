// Root's children and their attributes, read once for every reader that looks over them (the
// unmanaged windows of the window list, the menus, the clients waiting for a manager): all
// the requests go out before the first reply is read.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pivora {

struct TopLevelWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    bool exists = false;  // its attributes were read: not gone meanwhile
    bool viewable = false;
    bool overrideRedirect = false;
    bool inputOutput = false;  // of class InputOutput
};

// Bottom to top; nothing when root's tree cannot be read.
std::optional<std::vector<TopLevelWindow>> readTopLevelWindows(xcb_connection_t* connection, xcb_window_t root);

}  // namespace pivora

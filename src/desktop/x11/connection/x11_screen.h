// The root window of the screen a connection was opened on.
#pragma once

#include <xcb/xcb.h>

namespace pivora {

// The root of screen `screenNumber` (as xcb_connect gave it); XCB_WINDOW_NONE when the
// display has no such screen.
xcb_window_t screenRoot(xcb_connection_t* connection, int screenNumber);

}  // namespace pivora

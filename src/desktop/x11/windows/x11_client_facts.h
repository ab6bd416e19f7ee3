// What a client's own properties tell, worked out once for the mirror and for the reads of
// windows it does not know: the type and length each property is read with, the set of them
// both keep, the frame the user sees, and the state the window is in.
//
// The frame the user sees is the client window less the invisible margin a client that draws
// its own decorations keeps inside it for its shadow (_GTK_FRAME_EXTENTS: GTK 3/4 header bars,
// Chromium; set where a compositor runs), plus the window manager's own frame around it
// (_NET_FRAME_EXTENTS, EWMH 5.8).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"
#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/windows/size_hints.h"

namespace pivora {

using PropertyValues = std::optional<std::vector<std::uint32_t>>;

// A get_property of a client property the backend reads, with the type and length that
// property has; in flight from construction.
PropertyRequest requestClientProperty(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window,
                                      xcb_atom_t atom);

// The client properties the mirror keeps of every client and the reads of other windows ask
// for alike (the texts aside, which cost a copy each).
struct ClientProperties {
    PropertyValues types, states, extents, gtkExtents, transientFor, wmState, opacity;
    PropertyValues normalHints;  // WM_NORMAL_HINTS, as WM_SIZE_HINTS

    // The member `atom` is read into; null for any other atom.
    PropertyValues* slotFor(const X11Atoms& atoms, xcb_atom_t atom);
};

// All of them, in flight from construction.
class ClientPropertiesRequest {
public:
    ClientPropertiesRequest(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window);
    // Reads the replies; call once.
    ClientProperties get();

private:
    const X11Atoms& atoms_;
    std::vector<PropertyRequest> reads_;
};

// WM_STATE (ICCCM 4.1.3.1).
enum class WmState : std::uint32_t { withdrawn = 0, normal = 1, iconic = 3 };
std::optional<WmState> wmStateOf(const PropertyValues& values);

// The states of _NET_WM_STATE (EWMH 5.7) and WM_STATE the backend tells, each on its own: a
// caller that means minimised says which of them it counts.
struct ClientStates {
    bool hidden = false;  // _NET_WM_STATE_HIDDEN
    bool above = false;
    bool below = false;
    bool fullscreen = false;
    bool maximized = false;  // either way
    bool skipTaskbar = false;
    bool iconic = false;  // WM_STATE Iconic

    static ClientStates of(const X11Atoms& atoms, const PropertyValues& netStates, const PropertyValues& wmState);
};

// Left, right, top, bottom, as both properties give them.
struct FrameExtents {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    // Zero where unset or short; nothing where a value is wider than any X window can be.
    static std::optional<FrameExtents> parse(const PropertyValues& values);
};

// A client window in root coordinates and the margins around and inside it.
struct ClientFrame {
    Rect client;
    FrameExtents manager;  // _NET_FRAME_EXTENTS
    FrameExtents shadow;   // _GTK_FRAME_EXTENTS
    // The extents a window cannot have, left out (zero in their place), for the log; empty
    // when there were none.
    std::string refused;

    // The frame of a client at `client` with the two properties as read. A shadow margin
    // lies inside the client: one that reaches its width or height is not used.
    static ClientFrame of(const Rect& client, const PropertyValues& managerExtents,
                          const PropertyValues& shadowExtents);

    Rect visible() const;
    // How much wider and taller the visible frame is than the client (negative with a shadow).
    ClientSize added() const;
    // The frame's top-left that a request with NorthWest gravity names (EWMH 4.3: the manager's
    // frame, else the client) for the visible frame to start at `visibleOrigin`.
    Point requestOrigin(Point visibleOrigin) const;
};

// What a window's frame and its registrable-window test need.
struct WindowState {
    std::optional<Rect> frame;  // the visible frame; none when the window is gone
    // Type NORMAL (or none) and no WM_TRANSIENT_FOR: EWMH 5.6 makes a transient without a
    // type a dialog.
    bool standard = false;
    bool fullscreen = false;
    bool maximized = false;  // either way
    bool minimized = false;  // _NET_WM_STATE_HIDDEN or WM_STATE Iconic
};

// The state of a client at `frame` (its visible frame) with those properties.
WindowState windowStateOf(const X11Atoms& atoms, const std::optional<Rect>& frame, const ClientProperties& properties);

// A window its application withdrew (ICCCM 4.1.4) reads as a minimised one: the user sees
// it hidden, and it may be mapped again with the same number.
WindowState asWithdrawn(WindowState state);

}  // namespace pivora

// Asking the window manager to change a client (EWMH 4, ICCCM 4.1.4) and waiting, up to a
// deadline, until the change shows. The window manager acts asynchronously, so every
// action ends by re-reading the server.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "desktop/geometry.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/windows/x11_clients.h"

namespace pivora {

class X11WindowActions {
public:
    X11WindowActions(X11Connection& connection, X11Clients& clients) : connection_(connection), clients_(clients) {}

    // _NET_ACTIVE_WINDOW, source 2, a fresh server timestamp; done when _NET_ACTIVE_WINDOW
    // names the window. Also brings a minimised window back.
    bool activate(xcb_window_t window, SteadyTime deadline);
    // The same request, done once it is sent: for a caller that judges the effect later.
    bool requestActivation(xcb_window_t window, SteadyTime deadline);

    // Raises a client in `frame` without focusing it: _NET_RESTACK_WINDOW, source 2, Above,
    // where the manager lists it in _NET_SUPPORTED; else ICCCM 4.1.5's request to stack it
    // above the client in front of it. Done when the frame's ConfigureNotify and a new
    // _NET_CLIENT_LIST_STACKING came in, or when nothing of its own layer or a lower one is
    // in front of it.
    bool raise(xcb_window_t window, xcb_window_t frame, SteadyTime deadline);

    // _NET_MOVERESIZE_WINDOW, source 2, NorthWest gravity: `origin` is the visible frame's
    // top-left, `size` its size (x11_client_facts.h), of which the client asks the largest
    // its size hints allow; a maximised or full-screen window leaves those states first.
    // Done when the frame shows the request, or shows the window manager's adjusted answer
    // to it (a configure, or the synthetic ConfigureNotify of a request it clamped or
    // refused); at once, sending nothing, when the present frame is the answer the client's
    // size hints foretell or the one the window manager gave to the same request last time.
    bool moveResize(xcb_window_t window, std::optional<Point> origin, std::optional<Size> size, SteadyTime deadline);

    // WM_CHANGE_STATE IconicState (ICCCM 4.1.4); done when the window reads minimised.
    bool iconify(xcb_window_t window, SteadyTime deadline);
    // Un-minimising is activating; done when the window no longer reads minimised.
    bool deiconify(xcb_window_t window, SteadyTime deadline);

private:
    // Every request that changes the desktop goes out here: the reads after it sync again.
    bool sendToRoot(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data);
    // _NET_WM_STATE remove of both maximised states and of full screen, when it has any;
    // done when it has none and the frame it comes back to is known.
    bool leaveFullStates(xcb_window_t window, SteadyTime deadline);
    bool requestRaise(xcb_window_t window);
    bool onTopOfItsLayer(xcb_window_t window) { return frontOfItsLayer(window) == window; }
    // The front one of the shown clients in front of `window` that hide it, those of its own
    // layer or a lower one but the focused full-screen client; the window itself when none
    // does. Nothing when it is not in the
    // stacking list.
    std::optional<xcb_window_t> frontOfItsLayer(xcb_window_t window);

    // The steps of moveResize().
    struct MoveResize;
    // The request worked out from the present frame, the window out of its full states
    // first; nothing when the window is gone or those states stay.
    std::optional<MoveResize> prepareMoveResize(xcb_window_t window, std::optional<Point> origin,
                                                std::optional<Size> size, SteadyTime deadline);
    // Waits for the manager's answer to the request sent with sequence `sent`; false when
    // none came by the deadline.
    bool awaitMoveResize(xcb_window_t window, const MoveResize& request, std::uint64_t configuresBefore,
                         std::uint32_t sent, SteadyTime deadline);

    X11Connection& connection_;
    X11Clients& clients_;
};

}  // namespace pivora

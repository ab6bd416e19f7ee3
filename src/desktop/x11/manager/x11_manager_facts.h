// The running window manager in one record: which window names it (EWMH 3.8), its name,
// what it lists in _NET_SUPPORTED and the drags its stock configuration binds. The mirror
// rebuilds it when root's _NET_SUPPORTING_WM_CHECK or _NET_SUPPORTED changes; every decision
// about the manager reads it.
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "desktop/window_manager.h"
#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_connection.h"

namespace pivora {

struct X11ManagerFacts {
    xcb_window_t check = XCB_WINDOW_NONE;  // none: no EWMH manager runs
    std::string name;
    std::vector<xcb_atom_t> supported;

    bool running() const { return check != XCB_WINDOW_NONE; }
    bool supports(xcb_atom_t atom) const;
    // _NET_RESTACK_WINDOW raises and restacks; where it is not listed (xfwm4, which also
    // ignores it) ICCCM 4.1.5's ConfigureRequest to root does.
    bool restacksByMessage(const X11Atoms& atoms) const { return supports(atoms.netRestackWindow); }
    // A round trip through the manager, which has then handled everything sent before:
    // _NET_REQUEST_FRAME_EXTENTS for a window of ours where it is listed (KWin answers it
    // only for windows it manages), else a ConfigureRequest it is redirected.
    ManagerRoundTrip roundTrip(const X11Atoms& atoms) const {
        return supports(atoms.netRequestFrameExtents) ? ManagerRoundTrip::frameExtents : ManagerRoundTrip::configure;
    }
    // The record as the rest of the system reads it, the stock bindings found by the name.
    WindowManagerFacts facts(const X11Atoms& atoms) const;

    friend bool operator==(const X11ManagerFacts&, const X11ManagerFacts&) = default;
};

// The stock bindings of the manager of that name (any case; a name may go on with its
// version after a blank, as IceWM's does); nothing known: no move modifier.
WindowManagerFacts stockBindingsOf(const std::string& name);

}  // namespace pivora

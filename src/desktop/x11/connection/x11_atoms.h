// The atoms the backend uses, interned once at connect.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace pivora {

struct X11Atoms {
    xcb_atom_t utf8String;
    xcb_atom_t compoundText;
    xcb_atom_t wmState;
    xcb_atom_t wmChangeState;
    xcb_atom_t wmWindowRole;
    xcb_atom_t netSupported;
    xcb_atom_t netSupportingWmCheck;
    xcb_atom_t netClientList;
    xcb_atom_t netClientListStacking;
    xcb_atom_t netActiveWindow;
    xcb_atom_t netCurrentDesktop;
    xcb_atom_t netWorkarea;
    xcb_atom_t netWmName;
    xcb_atom_t netWmPid;
    xcb_atom_t netWmWindowOpacity;
    xcb_atom_t netFrameExtents;
    xcb_atom_t gtkFrameExtents;
    xcb_atom_t netRequestFrameExtents;
    xcb_atom_t netMoveresizeWindow;
    xcb_atom_t netRestackWindow;
    xcb_atom_t netWmState;
    xcb_atom_t netWmStateHidden;
    xcb_atom_t netWmStateFullscreen;
    xcb_atom_t netWmStateMaximizedVert;
    xcb_atom_t netWmStateMaximizedHorz;
    xcb_atom_t netWmStateAbove;
    xcb_atom_t netWmStateBelow;
    xcb_atom_t netWmStateSkipTaskbar;
    xcb_atom_t netWmStateSkipPager;
    xcb_atom_t netWmStateSticky;
    xcb_atom_t netWmDesktop;
    xcb_atom_t netWmIcon;
    xcb_atom_t netWmWindowType;
    xcb_atom_t netWmWindowTypeNormal;
    xcb_atom_t netWmWindowTypeDialog;
    xcb_atom_t netWmWindowTypeDock;
    xcb_atom_t netWmWindowTypeDesktop;
    xcb_atom_t netWmWindowTypeToolbar;
    xcb_atom_t netWmWindowTypeMenu;
    xcb_atom_t netWmWindowTypeUtility;
    xcb_atom_t netWmWindowTypeSplash;
    xcb_atom_t netWmWindowTypeDropdownMenu;
    xcb_atom_t netWmWindowTypePopupMenu;
    xcb_atom_t netWmWindowTypeTooltip;
    xcb_atom_t netWmWindowTypeNotification;
    xcb_atom_t netWmWindowTypeCombo;
    xcb_atom_t netWmWindowTypeDnd;
    xcb_atom_t netSystemTrayColors;
    xcb_atom_t edid;
    xcb_atom_t pivoraTimestamp;  // our zero-length appends for server time
    xcb_atom_t pivoraWake;       // wakes our event thread at shutdown

    // All requests go out before the first reply is read. Nothing when any fails.
    static std::optional<X11Atoms> intern(xcb_connection_t* connection);
};

// The atom's name, asked of the server; empty when it has none. One round trip.
std::string atomName(xcb_connection_t* connection, xcb_atom_t atom);

}  // namespace pivora

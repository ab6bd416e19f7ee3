// Interning the atom table in one round trip.
#include "desktop/x11/connection/x11_atoms.h"

#include <cstring>
#include <iterator>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// Fills the atom struct from a table that pairs each name on the server with the member that
// receives its number. One pass over the table sends the requests and a second collects the
// replies, so the waiting does not grow into a round trip per atom. A single missing reply makes
// the whole result empty. The reverse lookup, from an atom to its name, keeps nothing and asks the
// server on each call.
struct AtomName {
    const char* name;
    xcb_atom_t X11Atoms::*member;
};

// A new atom needs a member in X11Atoms and a row here: a member without a row stays 0, which is
// XCB_ATOM_NONE, and intern still reports success.
constexpr AtomName atomNames[] = {
    {"UTF8_STRING", &X11Atoms::utf8String},
    {"COMPOUND_TEXT", &X11Atoms::compoundText},
    {"WM_STATE", &X11Atoms::wmState},
    {"WM_CHANGE_STATE", &X11Atoms::wmChangeState},
    {"WM_WINDOW_ROLE", &X11Atoms::wmWindowRole},
    {"_NET_SUPPORTED", &X11Atoms::netSupported},
    {"_NET_SUPPORTING_WM_CHECK", &X11Atoms::netSupportingWmCheck},
    {"_NET_CLIENT_LIST", &X11Atoms::netClientList},
    {"_NET_CLIENT_LIST_STACKING", &X11Atoms::netClientListStacking},
    {"_NET_ACTIVE_WINDOW", &X11Atoms::netActiveWindow},
    {"_NET_CURRENT_DESKTOP", &X11Atoms::netCurrentDesktop},
    {"_NET_WORKAREA", &X11Atoms::netWorkarea},
    {"_NET_WM_NAME", &X11Atoms::netWmName},
    {"_NET_WM_PID", &X11Atoms::netWmPid},
    {"_NET_WM_WINDOW_OPACITY", &X11Atoms::netWmWindowOpacity},
    {"_NET_FRAME_EXTENTS", &X11Atoms::netFrameExtents},
    {"_GTK_FRAME_EXTENTS", &X11Atoms::gtkFrameExtents},
    {"_NET_REQUEST_FRAME_EXTENTS", &X11Atoms::netRequestFrameExtents},
    {"_NET_MOVERESIZE_WINDOW", &X11Atoms::netMoveresizeWindow},
    {"_NET_RESTACK_WINDOW", &X11Atoms::netRestackWindow},
    {"_NET_WM_STATE", &X11Atoms::netWmState},
    {"_NET_WM_STATE_HIDDEN", &X11Atoms::netWmStateHidden},
    {"_NET_WM_STATE_FULLSCREEN", &X11Atoms::netWmStateFullscreen},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &X11Atoms::netWmStateMaximizedVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &X11Atoms::netWmStateMaximizedHorz},
    {"_NET_WM_STATE_ABOVE", &X11Atoms::netWmStateAbove},
    {"_NET_WM_STATE_BELOW", &X11Atoms::netWmStateBelow},
    {"_NET_WM_STATE_SKIP_TASKBAR", &X11Atoms::netWmStateSkipTaskbar},
    {"_NET_WM_STATE_SKIP_PAGER", &X11Atoms::netWmStateSkipPager},
    {"_NET_WM_STATE_STICKY", &X11Atoms::netWmStateSticky},
    {"_NET_WM_DESKTOP", &X11Atoms::netWmDesktop},
    {"_NET_WM_ICON", &X11Atoms::netWmIcon},
    {"_NET_WM_WINDOW_TYPE", &X11Atoms::netWmWindowType},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &X11Atoms::netWmWindowTypeNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &X11Atoms::netWmWindowTypeDialog},
    {"_NET_WM_WINDOW_TYPE_DOCK", &X11Atoms::netWmWindowTypeDock},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", &X11Atoms::netWmWindowTypeDesktop},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", &X11Atoms::netWmWindowTypeToolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", &X11Atoms::netWmWindowTypeMenu},
    {"_NET_WM_WINDOW_TYPE_UTILITY", &X11Atoms::netWmWindowTypeUtility},
    {"_NET_WM_WINDOW_TYPE_SPLASH", &X11Atoms::netWmWindowTypeSplash},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &X11Atoms::netWmWindowTypeDropdownMenu},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &X11Atoms::netWmWindowTypePopupMenu},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", &X11Atoms::netWmWindowTypeTooltip},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &X11Atoms::netWmWindowTypeNotification},
    {"_NET_WM_WINDOW_TYPE_COMBO", &X11Atoms::netWmWindowTypeCombo},
    {"_NET_WM_WINDOW_TYPE_DND", &X11Atoms::netWmWindowTypeDnd},
    {"_NET_SYSTEM_TRAY_COLORS", &X11Atoms::netSystemTrayColors},
    {"EDID", &X11Atoms::edid},
    {"_PIVORA_TIMESTAMP", &X11Atoms::pivoraTimestamp},
    {"_PIVORA_WAKE", &X11Atoms::pivoraWake},
};

}  // namespace

std::optional<X11Atoms> X11Atoms::intern(xcb_connection_t* connection) {
    // Cookie i belongs to row i of the table; both loops rely on that shared index.
    xcb_intern_atom_cookie_t cookies[std::size(atomNames)];
    for (std::size_t i = 0; i < std::size(atomNames); ++i) {
        const char* name = atomNames[i].name;
        // The 0 is only_if_exists: an atom the server does not have yet is created, so a name no
        // other client has used still gets a valid number. The length is passed because the name
        // goes out without its terminating zero.
        cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    }
    X11Atoms atoms{};
    bool complete = true;
    for (std::size_t i = 0; i < std::size(atomNames); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        if (!reply) {
            complete = false;  // keep reading, so no reply is left behind
            continue;
        }
        // The row's pointer to member picks the field, so this one line serves the whole table.
        atoms.*atomNames[i].member = reply->atom;
    }
    // Checked after the loop, so a caller gets either a full set of atoms or none, never one with
    // zeroes in the gaps.
    if (!complete) return std::nullopt;
    return atoms;
}

std::string atomName(xcb_connection_t* connection, xcb_atom_t atom) {
    // The request is sent and its reply awaited in one expression, so this blocks. With no place
    // given for an error, xcb discards it and the reply is null.
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply) return {};
    // The name in the reply has no terminating zero; its length must come from the reply.
    return std::string(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
}

}  // namespace pivora

// Facts about the window manager's clients (EWMH 3.3, 5; ICCCM 4.1). Root's lists, the
// active window and what the mirror keeps of a client come from the mirror, as fresh as its
// last sync() (see x11_mirror.h); titles, roles, liveness checks and windows the mirror does
// not know are read from the server. Shared by the window list, accessibility and processes.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/decision.h"
#include "desktop/geometry.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/windows/size_hints.h"
#include "desktop/x11/windows/x11_client_check.h"
#include "desktop/x11/windows/x11_client_facts.h"
#include "desktop/x11/windows/x11_frame_lookup.h"
#include "desktop/x11/windows/x11_mirror.h"
#include "desktop/x11/windows/x11_window_type.h"

namespace pivora {

struct ClientFacts {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<std::int32_t> pid;
    std::optional<Rect> frame;             // the visible frame in root coordinates
    ClientType type = ClientType::normal;  // no type at all counts as normal
    bool viewable = false;                 // map state Viewable
    bool hidden = false;                   // _NET_WM_STATE_HIDDEN
    bool above = false;
    bool below = false;
    bool fullscreen = false;
    std::optional<double> opacity;  // _NET_WM_WINDOW_OPACITY / 0xffffffff
};

// The WindowLayer of a client: docks, desktops, other special types and the ABOVE/BELOW
// states leave layer 0; normal windows and dialogs stay in it.
std::int64_t windowLayer(const ClientFacts& client);

// A client window and the class part of its WM_CLASS, as UTF-8.
struct ClassedWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<std::string> className;
};

class X11Clients {
public:
    X11Clients(X11Connection& connection, X11Mirror& mirror) : connection_(connection), mirror_(mirror) {}

    // The mirror's sync(): call it once at the start of an operation that must see the
    // present state.
    bool sync() { return mirror_.sync(); }
    // A public read's start: it joins the calling thread's decision, or opens one for the
    // read, and syncs, so that the read and all it asks in turn cost one round trip.
    Decision freshRead();
    // The calling thread's decision has changed the desktop: its next read syncs again.
    void changedByDecision() { mirror_.changedByDecision(); }
    // The server time of the calling thread's decision's sync, when it made one.
    std::optional<xcb_timestamp_t> decisionTime() const { return mirror_.decisionTime(); }

    // _NET_CLIENT_LIST_STACKING reversed: front first; where the manager has not written it,
    // _NET_CLIENT_LIST reversed. Nothing when neither is there.
    std::optional<std::vector<xcb_window_t>> stackingFrontFirst();
    // _NET_CLIENT_LIST: in the order the clients were first mapped.
    std::optional<std::vector<xcb_window_t>> clientList();
    bool isManaged(xcb_window_t window);
    // The window exists, is managed, and `pid` owns it.
    bool isLiveClientOf(xcb_window_t window, std::int32_t pid);
    // That check, answered by the mirror for the clients it knows, else in flight to travel
    // with other reads about the window.
    ClientCheck checkClient(xcb_window_t window);
    // The same, always asked of the server: for decisions the mirror may lag behind (a
    // handover's end, a withdrawal), which no sync can precede on the event thread.
    ClientCheck checkClientNow(xcb_window_t window);
    // Each of `windows` managed or gone, asked of the server; every check goes out before the
    // first answer is read.
    bool allManagedOrGone(const std::vector<xcb_window_t>& windows);

    // Facts of each window still there, in the given order; all requests go out first.
    std::vector<ClientFacts> facts(const std::vector<xcb_window_t>& windows);
    WindowState windowState(xcb_window_t window);
    // Parts of it, for callers that need only one.
    bool isStandard(xcb_window_t window);
    bool isMinimized(xcb_window_t window);

    // The owner's pid: the X-Resource extension's local client pid (it also knows clients
    // that set no _NET_WM_PID), else _NET_WM_PID.
    std::optional<std::int32_t> pidOf(xcb_window_t window);
    // Whether `pid` has a connection to the X server (X-Resource): asked of the client that
    // owns `known`, a window the process once showed, when it has one, else of all clients.
    bool isClientPid(std::int32_t pid, xcb_window_t known);

    // The frame the user sees (x11_client_facts.h), read in one round trip.
    std::optional<Rect> visibleFrame(xcb_window_t window);
    // The mirror's visible frame of a client it knows, as fresh as its last applied event:
    // no sync and no request.
    std::optional<Rect> knownFrame(xcb_window_t window) const;
    // The client in root coordinates with the window manager's frame and its own shadow.
    std::optional<ClientFrame> clientFrame(xcb_window_t window);
    // The window manager's frame around a client, in flight.
    FrameLookup lookUpFrame(xcb_window_t window);
    // Its WM_NORMAL_HINTS: the mirror's for a client it knows, else read.
    SizeHints sizeHints(xcb_window_t window);
    // The window manager's last answer to a placement of the kind, kept by the mirror for the
    // clients it knows (X11Mirror::rememberAnswer); no request.
    void rememberAnswer(xcb_window_t window, const PlacementAnswer& answer) { mirror_.rememberAnswer(window, answer); }
    std::optional<PlacementAnswer> answerTo(xcb_window_t window, const std::optional<Point>& origin,
                                            const std::optional<Size>& size) const {
        return mirror_.answerTo(window, origin, size);
    }
    // The event connection hears the window's configures and property changes: the mirror
    // selected them on every client it knows, others are selected now. False when gone.
    bool watch(xcb_window_t window);

    std::optional<xcb_window_t> activeWindow();
    // The last _NET_ACTIVE_WINDOW that was not none (X11Mirror::lastActiveWindow).
    std::optional<xcb_window_t> lastActiveWindow() const { return mirror_.lastActiveWindow(); }
    // The running window manager's record (X11Mirror::manager): what it is, lists and binds.
    X11ManagerFacts manager() const { return mirror_.manager(); }
    // An EWMH window manager runs (X11Mirror::ewmhManagerRunning).
    bool ewmhManagerRunning() const { return mirror_.ewmhManagerRunning(); }
    std::unordered_set<xcb_window_t> mappedRootChildren() const { return mirror_.mappedRootChildren(); }
    // A compositing manager runs (X11Mirror::compositorRunning).
    bool compositorRunning() const { return mirror_.compositorRunning(); }
    std::optional<WmState> wmState(xcb_window_t window);
    // Neither managed nor iconic, asked of the server: the mirror may not yet have seen a new
    // window manager take the window back.
    bool isWithdrawnNow(xcb_window_t window);
    // _NET_WM_NAME (UTF-8), else WM_NAME; always valid UTF-8.
    std::optional<std::string> title(xcb_window_t window);
    // WM_WINDOW_ROLE (X Session Management, the window's identity within its client).
    std::optional<std::string> windowRole(xcb_window_t window);
    // The class half of WM_CLASS (Latin-1 → UTF-8); nothing when unset or empty.
    std::optional<std::string> windowClass(xcb_window_t window);
    // Its instance half, the name the client runs under, alike.
    std::optional<std::string> windowInstance(xcb_window_t window);

    // _NET_WM_ICON (EWMH 5.9), read on the request connection, at most `wmIconMaxLongs` items.
    PropertyValues wmIcon(xcb_window_t window);

    // The first client of `pid` in _NET_CLIENT_LIST (mapping order) and its class.
    std::optional<ClassedWindow> firstWindowOf(std::int32_t pid);

    // Whether `pid` owns a managed client that is neither skip-taskbar nor a utility window;
    // answered by the mirror.
    bool ownsRegularWindow(std::int32_t pid);

    // The managed clients of `pid`, front first. Nothing when the list is unreadable.
    std::optional<std::vector<ClientFacts>> windowsOf(std::int32_t pid);
    // The first of them not minimised (_NET_WM_STATE_HIDDEN); nothing without one.
    std::optional<xcb_window_t> frontWindowOf(std::int32_t pid);

private:
    std::optional<WmState> wmStateNow(xcb_window_t window);
    // Half `part` of WM_CLASS: 0 the instance, 1 the class.
    std::optional<std::string> classPart(xcb_window_t window, int part);
    std::optional<std::string> titleOf(const std::optional<PropertyValue>& netWmName,
                                       const std::optional<PropertyValue>& wmName) const;
    // The name of a text property's type, asked of the server once per type.
    std::string encodingName(xcb_atom_t type) const;

    X11Connection& connection_;
    X11Mirror& mirror_;
    mutable std::mutex encodingNamesMutex_;
    mutable std::unordered_map<xcb_atom_t, std::string> encodingNames_;
};

}  // namespace pivora

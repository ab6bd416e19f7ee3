// What the desktop layer asks of the window manager, kept in memory from the events the
// event connection selects: root's EWMH lists and the facts of every managed client, as a
// window manager keeps them. Seeded with one pass of reads at construction; after that the
// event thread applies each change, re-reading a property on its own connection (~8 us)
// when a PropertyNotify names it.
//
// Freshness: the mirror lags the server by the events not yet applied. A read that must see
// the present state calls sync() first; every read after it answers from memory and sees at
// least the state of that moment. Inside a decision (a switch, a registration, a liveness
// pass, a scan: beginDecision() to endDecision() on one thread) only the first sync goes to
// the server until the decision itself changes the desktop (a raise, a move): a decision
// costs one round trip before it acts. Reads without a sync see a state a few events old.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/clock.h"
#include "desktop/geometry.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_screen_selection.h"
#include "desktop/x11/manager/x11_manager_facts.h"
#include "desktop/x11/windows/x11_client_facts.h"
#include "desktop/x11/windows/x11_owner.h"

namespace pivora {

// A managed client as the mirror knows it. Property values are those a get_property with
// the same type would give: nothing when unset or of another type.
struct MirroredClient : ClientProperties {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t frame = XCB_WINDOW_NONE;  // its ancestor that is a child of root (itself without one)
    std::optional<ClientFrame> geometry;   // the client in root coordinates and its margins
    std::optional<Rect> visibleFrame;      // the frame the user sees (x11_client_facts.h)
    bool viewable = false;                 // the client and its frame are mapped
    std::optional<std::int32_t> pid;
    std::optional<PropertyValue> netWmName, wmName, wmClass;
};

// A placement request in outer-frame terms (nothing for a side it leaves alone) and the
// frame the window manager answered it with.
struct PlacementAnswer {
    std::optional<Point> origin;
    std::optional<Size> size;
    Rect frame;
    // False when the window manager let the request pass in silence, the frame unchanged:
    // a manager just started or a busy one may do that once, so it is asked again.
    bool answered = true;
};

// What a walk over many clients reads of each, lent for the length of one visit.
struct MirroredClientView {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<Rect> visibleFrame;
    bool viewable = false;
    std::optional<std::int32_t> pid;
    const PropertyValues& types;
    const PropertyValues& states;
    const PropertyValues& opacity;
};

// The first client of a process in _NET_CLIENT_LIST and its WM_CLASS.
struct MirroredFirstClient {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<PropertyValue> wmClass;
};

class X11Mirror {
public:
    // Adds its event handler to `connection` and seeds; construct before the events start.
    // `clock` bounds the syncs' waits. `note` (optional) takes a log line, on any thread.
    using Note = std::function<void(const std::string&)>;
    X11Mirror(X11Connection& connection, Clock& clock, Note note = {});
    X11Mirror(const X11Mirror&) = delete;
    X11Mirror& operator=(const X11Mirror&) = delete;

    // One round trip on the event connection: once it returns true, every event the server
    // generated before it has been applied. False when the server did not answer within a
    // bound (a sync costs ~100 us; a server that takes seconds is stuck). Never call it on
    // the event thread.
    bool sync();
    // The calling thread's decision; they nest. The sync's server time serves the
    // decision's requests that need one (an activation). A decision that is not nested and
    // comes with the ticket of a syncAhead() waits for that sync instead of sending its own,
    // unless a decision on any thread has changed the desktop since the ticket was asked.
    void beginDecision(std::optional<std::uint64_t> aheadTicket = std::nullopt);
    void endDecision();
    // The decision's own requests changed the desktop: the next sync goes to the server.
    void changedByDecision();
    // Input that leads to a decision has come (a shortcut was pressed): its sync starts
    // now, while the input travels on to the thread that decides, and the ticket returned
    // travels with it to the beginDecision() it leads to. On the event thread, for input that
    // came over the event connection, it is one answered already where that serves: nothing
    // is sent.
    std::uint64_t syncAhead();
    std::optional<xcb_timestamp_t> decisionTime() const;

    // Root's _NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW,
    // _NET_SUPPORTING_WM_CHECK or _NET_SUPPORTED.
    PropertyValues rootProperty(xcb_atom_t atom) const;
    // A client in _NET_CLIENT_LIST or _NET_CLIENT_LIST_STACKING; nothing for any other window.
    std::optional<MirroredClient> client(xcb_window_t window) const;
    // The same without its texts (left empty), which cost a copy each: for the reads that
    // go over every window, as the window list does.
    std::optional<MirroredClient> untitledClient(xcb_window_t window) const;
    // Tells the extents `frame` left out of a client's properties to the note, once per window.
    void noteRefused(xcb_window_t window, const ClientFrame& frame) const;
    // Each of `windows` the mirror knows as a client, in their order, under one lock and
    // without copies: for walks over the whole stacking list. `visit` must not call back.
    void visitClients(const std::vector<xcb_window_t>& windows,
                      const std::function<void(const MirroredClientView&)>& visit) const;
    // The last answer to each kind of request (a move, a resize, both) of a client, kept until
    // its size hints or either frame extents change: a window manager that answers otherwise than
    // the hints tell is asked the same thing once, not at every placement.
    void rememberAnswer(xcb_window_t window, const PlacementAnswer& answer);
    // What came of exactly this request, when it is the last of its kind.
    std::optional<PlacementAnswer> answerTo(xcb_window_t window, const std::optional<Point>& origin,
                                            const std::optional<Size>& size) const;
    // The owner of a window in _NET_CLIENT_LIST, when the mirror knows it.
    std::optional<std::int32_t> managedOwner(xcb_window_t window) const;
    // The owner a liveness check proved (ClientCheck) of a window, mirrored or not. Each
    // DestroyNotify forgets them all: a managed client's end shows on root as the destruction
    // of its frame, or of itself without one, and its number can come back for another client.
    std::optional<std::int32_t> provenOwner(xcb_window_t window) const;
    // Taken before a check's requests: an answer a DestroyNotify overtook since is not kept.
    std::uint64_t ownerEpoch() const;
    void rememberProvenOwner(xcb_window_t window, std::int32_t pid, std::uint64_t epoch);
    // Whether `pid` owns a client the mirror knows: then it is connected to the server.
    bool ownsClient(std::int32_t pid) const;
    std::optional<MirroredFirstClient> firstClientOf(std::int32_t pid) const;
    // The last _NET_ACTIVE_WINDOW that was not none, while that window lives: openbox sets
    // none for a few ms around a keyboard grab, which does not mean that nobody works in a
    // window.
    std::optional<xcb_window_t> lastActiveWindow() const;
    // EWMH 3.8: root's _NET_SUPPORTING_WM_CHECK names a window whose own property names
    // itself, and that window has not been destroyed.
    bool ewmhManagerRunning() const;
    // The running manager's record, rebuilt when root's _NET_SUPPORTING_WM_CHECK or
    // _NET_SUPPORTED or the manager's name changes.
    X11ManagerFacts manager() const;
    // Root's children that are mapped, frames and unmanaged windows alike.
    std::unordered_set<xcb_window_t> mappedRootChildren() const;
    // Whether the _NET_WM_CM_S<screen> selection has an owner (known from XFixes events;
    // without XFixes, as seen at construction).
    bool compositorRunning() const;

private:
    struct RootChild {
        std::int32_t x = 0, y = 0;  // inside origin
        bool mapped = false;
    };
    // Where a client sits: its frame, its place in it and its size.
    struct Placement {
        xcb_window_t frame = XCB_WINDOW_NONE;
        xcb_window_t parent = XCB_WINDOW_NONE;  // the frame itself, root, or a window in between
        std::int32_t offsetX = 0, offsetY = 0;  // inside origin within the frame's
        std::uint32_t width = 0, height = 0;
        bool mapped = false;
    };
    struct Client : Placement, ClientProperties {
        bool placed = false;  // frame and offset known
        std::optional<PropertyValue> netWmName, wmName, wmClass;
        std::vector<PlacementAnswer> answers;  // one per kind
    };
    // A client's geometry, its place in the tree and its map state, asked together.
    struct PlaceRequest {
        PlaceRequest(xcb_connection_t* connection, xcb_window_t window)
            : window(window),
              geometry(xcb_get_geometry(connection, window)),
              attributes(xcb_get_window_attributes(connection, window)),
              tree(xcb_query_tree(connection, window)) {}
        xcb_window_t window;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_query_tree_cookie_t tree;
    };
    // Everything an adoption reads of a window, in flight.
    struct Adoption {
        xcb_window_t window;
        xcb_void_cookie_t selected;
        ClientPropertiesRequest properties;
        std::vector<PropertyRequest> texts;
        PlaceRequest placing;
        std::optional<OwnerRequest> owner;
    };
    struct Decision {
        int depth = 0;
        std::optional<xcb_timestamp_t> syncedAt;
        std::optional<std::uint64_t> aheadTicket;  // the sync of syncAhead() it took over
    };

    std::optional<MirroredClient> copyClient(xcb_window_t window, bool withTexts) const;
    // Callers hold mutex_.
    MirroredClientView viewOf(xcb_window_t window, const Client& client) const;
    void onEvent(const xcb_generic_event_t& event);
    void readRootProperty(xcb_atom_t atom);
    void readClientList();
    // Every adoption's requests go out before the first reply is read.
    void adopt(const std::vector<xcb_window_t>& windows);
    Adoption requestAdoption(xcb_window_t window);
    void finishAdoption(Adoption& adoption, const std::optional<Placement>& placement);
    void placeClient(xcb_window_t window);
    // From the event alone where it tells the whole change; false where the server must be asked.
    bool reshapeClient(const xcb_configure_notify_event_t& notify);
    // Reads the replies of each request, once; nothing for a window gone meanwhile.
    std::vector<std::optional<Placement>> place(std::vector<PlaceRequest>& requests);
    void updateClientProperty(xcb_window_t window, xcb_atom_t atom);
    struct RootChildRequest {
        RootChildRequest(xcb_connection_t* connection, xcb_window_t window)
            : geometry(xcb_get_geometry(connection, window)),
              attributes(xcb_get_window_attributes(connection, window)) {}
        xcb_get_geometry_cookie_t geometry;
        xcb_get_window_attributes_cookie_t attributes;
    };
    void readRootChildren();
    void readRootChild(xcb_window_t window);
    void storeRootChild(xcb_window_t window, RootChildRequest& request);
    // Asked of X-Resource only when the mirror does not know the owner already.
    std::optional<OwnerRequest> requestOwner(xcb_window_t window);
    void readCompositor();
    void readManagerCheck();
    // Callers hold mutex_: _NET_SUPPORTED as long as `check` names a running manager.
    std::vector<xcb_atom_t> supportedBy(xcb_window_t check) const;
    bool isManagerName(const xcb_property_notify_event_t& notify) const;
    std::optional<PropertyValue>* textProperty(Client& client, xcb_atom_t atom) const;
    std::optional<ClientFrame> geometryOf(xcb_window_t window, const Client& client) const;
    // Callers hold mutex_.
    void noteRefusedLocked(xcb_window_t window, const ClientFrame& frame) const;

    X11Connection& connection_;
    Clock& clock_;
    xcb_connection_t* const events_;
    const X11ScreenSelection compositorSelection_;  // _NET_WM_CM_S<screen>

    const Note note_;
    mutable std::mutex mutex_;
    mutable std::unordered_set<xcb_window_t> refusedNoted_;  // windows whose refused extents were told
    std::unordered_map<xcb_atom_t, PropertyValues> root_;
    std::optional<xcb_window_t> lastActive_;
    std::unordered_map<xcb_window_t, RootChild> rootChildren_;
    std::unordered_map<xcb_window_t, Client> clients_;
    // Until DestroyNotify, kept through a handover: only for windows selected while they lived.
    std::unordered_map<xcb_window_t, std::int32_t> pids_;
    std::unordered_map<xcb_window_t, std::int32_t> provenOwners_;
    std::uint64_t ownerEpoch_ = 0;  // counts the DestroyNotify events
    bool compositor_ = false;
    X11ManagerFacts manager_;
    std::unordered_map<std::thread::id, Decision> decisions_;
    std::uint64_t changedBefore_ = 0;  // the last ticket asked before a decision changed the desktop
};

}  // namespace pivora

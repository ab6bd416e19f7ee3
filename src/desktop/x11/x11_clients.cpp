// Reading client facts with every request of a batch in flight before the first reply.
#include "desktop/x11/x11_clients.h"

#include <xcb/res.h>

#include <algorithm>

#include "desktop/window_list.h"
#include "desktop/x11/text_encoding.h"
#include "desktop/x11/x11_property.h"
#include "desktop/x11/x11_reply.h"

namespace pivora {
namespace {

// Answers questions about client windows by reading root and window properties, window geometry
// and the X-Resource extension. Each call asks the server again and keeps nothing between calls,
// so two answers can describe different moments. The batch calls send the requests of all their
// windows first and then read the replies in the same order, which costs about one round trip
// instead of one per window. Wherever an owner is needed, the pid from X-Resource is preferred and
// _NET_WM_PID is the fallback. A window that disappears midway yields an empty optional, false or
// a missing entry, not an error.
constexpr double opaque = 0xffffffff;

// The first type in the list that is known decides, since clients list them in order of
// preference: an unknown type followed by dialog gives dialog.
ClientType typeOf(const X11Atoms& atoms, const std::vector<std::uint32_t>& types) {
    for (const xcb_atom_t type : types) {
        if (type == atoms.netWmWindowTypeNormal) return ClientType::normal;
        if (type == atoms.netWmWindowTypeDialog) return ClientType::dialog;
        if (type == atoms.netWmWindowTypeDock) return ClientType::dock;
        if (type == atoms.netWmWindowTypeDesktop) return ClientType::desktop;
        for (const xcb_atom_t special :
             {atoms.netWmWindowTypeToolbar, atoms.netWmWindowTypeMenu, atoms.netWmWindowTypeUtility,
              atoms.netWmWindowTypeSplash, atoms.netWmWindowTypeDropdownMenu, atoms.netWmWindowTypePopupMenu,
              atoms.netWmWindowTypeTooltip, atoms.netWmWindowTypeNotification, atoms.netWmWindowTypeCombo,
              atoms.netWmWindowTypeDnd}) {
            if (type == special) return ClientType::other;
        }
        // Not a type we know: EWMH 5.6 says to try the next one.
    }
    // Reached for an empty list or one holding only unknown types.
    return ClientType::normal;
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

FrameExtents extentsOf(const std::optional<std::vector<std::uint32_t>>& values) {
    // All four sides are needed; a missing or shorter property gives default extents, so the outer
    // frame then falls back on those.
    if (!values || values->size() < 4) return {};
    return {(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

// The position must come from the translation to root, because a geometry reply gives x and y
// relative to the parent, which is the manager's frame once the client is reparented. A client at
// (105, 130) sized 800 by 600, with extents left 5, right 5, top 30 and bottom 5, gives (100, 100)
// sized 810 by 635.
std::optional<Rect> outerFrameOf(const xcb_get_geometry_reply_t* geometry,
                                 const xcb_translate_coordinates_reply_t* position, const FrameExtents& extents) {
    if (!geometry || !position) return std::nullopt;
    return Rect{double(position->dst_x) - extents.left, double(position->dst_y) - extents.top,
                double(geometry->width) + extents.left + extents.right,
                double(geometry->height) + extents.top + extents.bottom};
}

std::optional<std::int32_t> pidFromNetWmPid(const std::optional<std::vector<std::uint32_t>>& values) {
    // A pid of 0 counts as no owner, the same as an unset property.
    if (!values || values->empty() || (*values)[0] == 0) return std::nullopt;
    return std::int32_t((*values)[0]);
}

bool hasResourceExtension(xcb_connection_t* connection) {
    // xcb caches this answer per connection, so only the first call may wait for the server and
    // later ones are cheap enough to repeat in each method.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    return extension && extension->present;
}

// The X-Resource request for one client's local pid (the client owning `resource`), or
// for every client's when `resource` is 0.
xcb_res_query_client_ids_cookie_t requestPids(xcb_connection_t* connection, xcb_window_t resource) {
    const xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection, 1, &spec);
}

// Returns an empty vector both when the request fails and when the server knows no local pid, for
// example for a remote client; callers take either as the cue to try _NET_WM_PID.
std::vector<std::int32_t> pidsOf(xcb_connection_t* connection, xcb_res_query_client_ids_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(connection, cookie, &error));
    // With an error pointer passed, xcb hands over the error for the caller to free; this owner
    // does so.
    Reply<xcb_generic_error_t> ownedError(error);
    std::vector<std::int32_t> pids;
    if (!reply) return pids;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        // The length is in bytes, so 4 is the least that holds one pid; the mask test skips ids of
        // another kind.
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && ids.data->length >= 4) {
            pids.push_back(std::int32_t(*xcb_res_client_id_value_value(ids.data)));
        }
    }
    return pids;
}

// One window's requests, sent together.
struct FactRequests {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    PropertyRequest types, states, extents, opacity, netWmPid, transientFor;
    std::optional<xcb_res_query_client_ids_cookie_t> pids;
};

}  // namespace

// The type is judged before the state: a dock stays in the dock layer even with the below state
// set. Only normal windows and dialogs are moved by their states, and above wins if both are set.
std::int64_t windowLayer(const ClientFacts& client) {
    switch (client.type) {
        case ClientType::dock:
            return WindowLayer::dock;
        case ClientType::desktop:
            return WindowLayer::below;
        case ClientType::other:
            return WindowLayer::above;
        case ClientType::normal:
        case ClientType::dialog:
            break;
    }
    if (client.above) return WindowLayer::above;
    if (client.below) return WindowLayer::below;
    return WindowLayer::normal;
}

std::optional<std::vector<xcb_window_t>> X11Clients::stackingFrontFirst() {
    auto windows = PropertyRequest(connection_.raw(), connection_.root(), connection_.atoms().netClientListStacking,
                                   XCB_ATOM_WINDOW)
                       .values32();
    // An unreadable list stays distinct from an empty one, which lets callers tell "no answer"
    // from "no windows".
    if (!windows) return std::nullopt;
    std::reverse(windows->begin(), windows->end());  // EWMH: bottom-to-top
    return windows;
}

std::optional<std::vector<xcb_window_t>> X11Clients::clientList() {
    return PropertyRequest(connection_.raw(), connection_.root(), connection_.atoms().netClientList, XCB_ATOM_WINDOW)
        .values32();
}

bool X11Clients::isManaged(xcb_window_t window) {
    const auto clients = clientList();
    // An unreadable client list makes every window count as unmanaged.
    return clients && contains(*clients, window);
}

bool X11Clients::isLiveClientOf(xcb_window_t window, std::int32_t pid) {
    xcb_connection_t* c = connection_.raw();
    // X-Resource names a resource's client from the id alone, also after the window is
    // destroyed: the window itself must still be there.
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    // Waiting for the client list also brings the earlier attributes reply closer, as both travel
    // in the same round trip.
    const bool managed = isManaged(window);
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    // The owner is asked for last, and only for a window that exists and is managed, which saves
    // its requests otherwise. An unknown owner compares unequal to any pid.
    return attributes && managed && pidOf(window) == pid;
}

// The result keeps the order of the input but leaves out windows that have gone, so it may be
// shorter. Match entries by their window field, never by index.
std::vector<ClientFacts> X11Clients::facts(const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = connection_.raw();
    const X11Atoms& atoms = connection_.atoms();
    // Looked up once before the loop, so that a first, blocking query cannot fall in the middle of
    // the batch.
    const bool resources = hasResourceExtension(c);
    std::vector<FactRequests> requests;
    requests.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        // The braces evaluate from left to right, so requests go out in the order of the struct's
        // members; keep the initialisers in step with it.
        requests.push_back(FactRequests{
            xcb_get_window_attributes(c, window),
            xcb_get_geometry(c, window),
            xcb_translate_coordinates(c, window, connection_.root(), 0, 0),
            PropertyRequest(c, window, atoms.netWmWindowType, XCB_ATOM_ATOM),
            PropertyRequest(c, window, atoms.netWmState, XCB_ATOM_ATOM),
            PropertyRequest(c, window, atoms.netFrameExtents, XCB_ATOM_CARDINAL, 4),
            PropertyRequest(c, window, atoms.netWmWindowOpacity, XCB_ATOM_CARDINAL, 1),
            PropertyRequest(c, window, atoms.netWmPid, XCB_ATOM_CARDINAL, 1),
            PropertyRequest(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
            resources ? std::optional(requestPids(c, window)) : std::nullopt,
        });
    }
    std::vector<ClientFacts> result;
    result.reserve(windows.size());
    // requests[i] belongs to windows[i]; result has its own, possibly smaller, count.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        FactRequests& request = requests[i];
        // Every reply is read, also after a failure, so none is left in xcb's queue.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, request.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, request.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> position(
            xcb_translate_coordinates_reply(c, request.position, nullptr));
        const auto types = request.types.values32();
        // A missing state list is read as no states set, leaving all the flags below false.
        const auto states = request.states.values32().value_or(std::vector<std::uint32_t>{});
        const FrameExtents extents = extentsOf(request.extents.values32());
        const auto opacity = request.opacity.values32();
        const auto netWmPid = request.netWmPid.values32();
        const auto transientFor = request.transientFor.values32();
        const std::vector<std::int32_t> resourcePids =
            request.pids ? pidsOf(c, *request.pids) : std::vector<std::int32_t>{};
        if (!attributes || !geometry || !position) continue;  // gone meanwhile

        ClientFacts facts;
        facts.window = windows[i];
        // The X-Resource pid comes from the server, whereas _NET_WM_PID is whatever the client
        // wrote, so the latter only fills a gap.
        facts.pid = resourcePids.empty() ? pidFromNetWmPid(netWmPid) : std::optional(resourcePids.front());
        facts.frame = outerFrameOf(geometry.get(), position.get(), extents);
        facts.type = types ? typeOf(atoms, *types) : ClientType::normal;
        facts.transient = transientFor && !transientFor->empty() && (*transientFor)[0] != XCB_WINDOW_NONE;
        // EWMH 5.6: a transient without a type is a dialog.
        if (!types && facts.transient) facts.type = ClientType::dialog;
        // Viewable means the window and all its ancestors are mapped; a mapped client inside an
        // unmapped frame does not count.
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        facts.hidden = contains(states, atoms.netWmStateHidden);
        facts.fullscreen = contains(states, atoms.netWmStateFullscreen);
        facts.above = contains(states, atoms.netWmStateAbove);
        facts.below = contains(states, atoms.netWmStateBelow);
        // The property spans the full 32-bit range: 0xffffffff gives 1.0 and 0x7fffffff about 0.5.
        // Without it the default of ClientFacts stands.
        if (opacity && !opacity->empty()) facts.opacity = double((*opacity)[0]) / opaque;
        result.push_back(facts);
    }
    return result;
}

std::optional<ClientFacts> X11Clients::facts(xcb_window_t window) {
    std::vector<ClientFacts> one = facts(std::vector<xcb_window_t>{window});
    if (one.empty()) return std::nullopt;
    return one.front();
}

// The property request is sent ahead of the X-Resource one, so falling back to it needs no further
// round trip.
std::optional<std::int32_t> X11Clients::pidOf(xcb_window_t window) {
    xcb_connection_t* c = connection_.raw();
    PropertyRequest netWmPid(c, window, connection_.atoms().netWmPid, XCB_ATOM_CARDINAL, 1);
    if (hasResourceExtension(c)) {
        const std::vector<std::int32_t> pids = pidsOf(c, requestPids(c, window));
        if (!pids.empty()) return pids.front();
    }
    return pidFromNetWmPid(netWmPid.values32());
}

// Asking with resource 0 covers every client of the server, including those without windows. The
// set merges processes that hold several connections. Without the extension the result is empty,
// since _NET_WM_PID could only name owners of windows.
std::set<std::int32_t> X11Clients::clientPids() {
    xcb_connection_t* c = connection_.raw();
    if (!hasResourceExtension(c)) return {};
    const std::vector<std::int32_t> pids = pidsOf(c, requestPids(c, 0));
    return {pids.begin(), pids.end()};
}

FrameExtents X11Clients::frameExtents(xcb_window_t window) {
    return extentsOf(
        PropertyRequest(connection_.raw(), window, connection_.atoms().netFrameExtents, XCB_ATOM_CARDINAL, 4)
            .values32());
}

// All three requests leave before the first reply is read, as in facts, for a caller that needs
// only the rectangle.
std::optional<Rect> X11Clients::outerFrame(xcb_window_t window) {
    xcb_connection_t* c = connection_.raw();
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto positionCookie = xcb_translate_coordinates(c, window, connection_.root(), 0, 0);
    PropertyRequest extents(c, window, connection_.atoms().netFrameExtents, XCB_ATOM_CARDINAL, 4);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
    return outerFrameOf(geometry.get(), position.get(), extentsOf(extents.values32()));
}

// Climbs from the window to its ancestor directly below root, which is the manager's frame, or the
// window itself when it was not reparented. If A sits in B and B in C, a child of root, the answer
// for A is C.
std::optional<xcb_window_t> X11Clients::frameOf(xcb_window_t window) {
    xcb_connection_t* c = connection_.raw();
    xcb_window_t current = window;
    // Frames nest a few levels deep at most; the bound only guards against a loop.
    for (int depth = 0; depth < 16; ++depth) {
        // Each step has to wait for its reply, because the next window to ask about is the parent
        // it names.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) return std::nullopt;
        // Root has no parent, so asking for the frame of root returns root itself.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return current;
        current = tree->parent;
    }
    return std::nullopt;
}

// A property holding None, which a manager sets when nothing has the focus, reads the same as no
// property.
std::optional<xcb_window_t> X11Clients::activeWindow() {
    const auto values =
        PropertyRequest(connection_.raw(), connection_.root(), connection_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 1)
            .values32();
    if (!values || values->empty() || (*values)[0] == XCB_WINDOW_NONE) return std::nullopt;
    return (*values)[0];
}

std::optional<WmState> X11Clients::wmState(xcb_window_t window) {
    // WM_STATE uses its own atom as its type. It holds the state and an icon window, of which only
    // the state is used.
    const auto values =
        PropertyRequest(connection_.raw(), window, connection_.atoms().wmState, connection_.atoms().wmState, 2)
            .values32();
    if (!values || values->empty()) return std::nullopt;
    return WmState((*values)[0]);
}

std::optional<std::string> X11Clients::title(xcb_window_t window) {
    xcb_connection_t* c = connection_.raw();
    PropertyRequest netWmName(c, window, connection_.atoms().netWmName, connection_.atoms().utf8String);
    PropertyRequest wmName(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    // _NET_WM_NAME wins whenever it is there as 8-bit text, because its encoding is defined as
    // UTF-8. An unset property has format 0 and falls through to WM_NAME.
    if (const auto name = netWmName.get(); name && name->format == 8) return sanitizeUtf8(name->data);
    const auto name = wmName.get();
    if (!name || name->format != 8) return std::nullopt;
    // WM_NAME is usually STRING (Latin-1); some clients store UTF8_STRING there.
    return name->type == connection_.atoms().utf8String ? sanitizeUtf8(name->data) : latin1ToUtf8(name->data);
}

std::optional<std::string> X11Clients::windowRole(xcb_window_t window) {
    const auto value =
        PropertyRequest(connection_.raw(), window, connection_.atoms().wmWindowRole, XCB_ATOM_STRING).get();
    if (!value || value->format != 8 || value->data.empty()) return std::nullopt;
    return latin1ToUtf8(value->data);
}

std::optional<std::string> X11Clients::wmClass(xcb_window_t window) {
    const auto value = PropertyRequest(connection_.raw(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).get();
    if (!value || value->format != 8) return std::nullopt;
    // ICCCM 4.1.2.5: instance name, NUL, class name, NUL.
    const std::size_t split = value->data.find('\0');
    if (split == std::string::npos) return std::nullopt;
    std::string className = value->data.substr(split + 1);
    if (const std::size_t end = className.find('\0'); end != std::string::npos) className.resize(end);
    if (className.empty()) return std::nullopt;
    return latin1ToUtf8(className);
}

bool X11Clients::isMinimized(xcb_window_t window) {
    const auto states =
        PropertyRequest(connection_.raw(), window, connection_.atoms().netWmState, XCB_ATOM_ATOM).values32();
    // Either sign is enough. WM_STATE is asked for only when the hidden state is absent, so that
    // case costs a second round trip.
    if (states && contains(*states, connection_.atoms().netWmStateHidden)) return true;
    return wmState(window) == WmState::iconic;
}

// _NET_CLIENT_LIST runs from the oldest mapping to the newest, so the match is the process's
// earliest mapped client, not its front-most one.
std::optional<xcb_window_t> X11Clients::firstWindowOf(std::int32_t pid) {
    const auto clients = clientList();
    if (!clients) return std::nullopt;
    xcb_connection_t* c = connection_.raw();
    std::vector<PropertyRequest> netWmPids;
    netWmPids.reserve(clients->size());
    std::vector<std::optional<xcb_res_query_client_ids_cookie_t>> resourcePids;
    const bool resources = hasResourceExtension(c);
    for (const xcb_window_t window : *clients) {
        netWmPids.emplace_back(c, window, connection_.atoms().netWmPid, XCB_ATOM_CARDINAL, 1);
        // Pushed for every window, with or without a request, so that the same index serves the
        // clients and both request vectors.
        resourcePids.push_back(resources ? std::optional(requestPids(c, window)) : std::nullopt);
    }
    std::optional<xcb_window_t> first;
    for (std::size_t i = 0; i < clients->size(); ++i) {
        const auto fromResources = resourcePids[i] ? pidsOf(c, *resourcePids[i]) : std::vector<std::int32_t>{};
        const auto owner =
            fromResources.empty() ? pidFromNetWmPid(netWmPids[i].values32()) : std::optional(fromResources.front());
        if (!first && owner == pid) first = (*clients)[i];  // keep reading: no reply is left behind
    }
    return first;
}

std::optional<std::vector<ClientFacts>> X11Clients::windowsOf(std::int32_t pid) {
    const auto stacking = stackingFrontFirst();
    if (!stacking) return std::nullopt;
    std::vector<ClientFacts> all = facts(*stacking);
    // Owners are known only after the whole stack has been read, so filtering comes last. It drops
    // clients without a known pid too and keeps the front-to-back order.
    std::erase_if(all, [pid](const ClientFacts& client) { return client.pid != pid; });
    return all;
}

}  // namespace pivora

// Reading client facts with every request of a batch in flight before the first reply.
#include "desktop/x11/windows/x11_clients.h"

#include <algorithm>

#include "desktop/window_list.h"
#include "desktop/x11/connection/compound_text.h"
#include "desktop/x11/connection/text_encoding.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/windows/wm_icon.h"
#include "desktop/x11/windows/x11_owner.h"

namespace pivora {
namespace {

// Answers questions about client windows from the mirror where it knows the window, and from the
// server where it does not. Both paths end in the same interpreting functions, so a caller cannot
// tell which one answered. Methods whose names end in Now go past the mirror on purpose. Where
// several replies are needed, the requests are sent first and read afterwards, to share a round
// trip. Apart from the connection and the mirror, the class's only state is a locked cache of
// encoding names.
constexpr double opaque = 0xffffffff;

// A window the mirror does not know, read from the server: where it is and the properties
// the mirror keeps of a client, in flight from construction so that other reads can go out
// beside them.
class LiveClientRequest {
public:
    // The members are initialised in the order they are declared, which is the order the requests
    // leave. The position comes from translating the window's own (0,0) to root, because the
    // geometry reply gives x and y relative to the parent, which is the manager's frame once the
    // window is reparented.
    LiveClientRequest(xcb_connection_t* c, const X11Atoms& atoms, xcb_window_t root, xcb_window_t window)
        : connection_(c),
          geometry_(xcb_get_geometry(c, window)),
          position_(xcb_translate_coordinates(c, window, root, 0, 0)),
          properties_(c, atoms, window) {}

    struct Client {
        std::optional<ClientFrame> frame;  // nothing when the window is gone
        ClientProperties properties;
    };
    // Call once: it consumes the cookies. A null reply means the request failed, as it does for a
    // destroyed window.
    Client get() {
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, geometry_, nullptr));
        Reply<xcb_translate_coordinates_reply_t> position(
            xcb_translate_coordinates_reply(connection_, position_, nullptr));
        // The properties are read whether or not the window is still there, and before the frame
        // is built, which needs both extents from them.
        Client client{std::nullopt, properties_.get()};
        // Both replies are needed, since the window may vanish between the two requests: size
        // comes from one and place from the other.
        if (geometry && position) {
            client.frame = ClientFrame::of(
                {double(position->dst_x), double(position->dst_y), double(geometry->width), double(geometry->height)},
                client.properties.extents, client.properties.gtkExtents);
        }
        return client;
    }

private:
    xcb_connection_t* connection_;
    xcb_get_geometry_cookie_t geometry_;
    xcb_translate_coordinates_cookie_t position_;
    ClientPropertiesRequest properties_;
};

// Sends and waits in one expression, so this costs a round trip at each call. Only a window that
// is still there has a frame to hand to noteRefused.
LiveClientRequest::Client readLive(X11Connection& connection, const X11Mirror& mirror, xcb_window_t window) {
    LiveClientRequest::Client client =
        LiveClientRequest(connection.raw(), connection.atoms(), connection.root(), window).get();
    if (client.frame) mirror.noteRefused(window, *client.frame);
    return client;
}

// ICCCM 4.1.2.5: instance name, NUL, class name, NUL. `part` 0 is the instance, 1 the class.
std::optional<std::string> partOfClass(const std::optional<PropertyValue>& value, int part) {
    if (!value || value->format != 8) return std::nullopt;
    const std::size_t split = value->data.find('\0');
    if (split == std::string::npos) return std::nullopt;
    // For "xterm", NUL, "XTerm", NUL the split is at 5: part 0 is "xterm", and part 1 starts as
    // "XTerm" with its closing NUL still attached.
    std::string name = part == 0 ? value->data.substr(0, split) : value->data.substr(split + 1);
    // Cuts the class at its closing NUL; a class without one is taken to the end of the data. The
    // instance holds no NUL here, as it ends before the first.
    if (const std::size_t end = name.find('\0'); end != std::string::npos) name.resize(end);
    if (name.empty()) return std::nullopt;
    return latin1ToUtf8(name);
}

std::optional<std::string> classOf(const std::optional<PropertyValue>& value) { return partOfClass(value, 1); }

}  // namespace

// The type decides before the states: a dock that also asks for BELOW stays in the dock layer.
// Only normal windows and dialogs get as far as the states, where above wins over below.
std::int64_t windowLayer(const ClientFacts& client) {
    switch (client.type) {
        case ClientType::dock: return WindowLayer::dock;
        case ClientType::desktop: return WindowLayer::below;
        case ClientType::utility:
        case ClientType::other: return WindowLayer::above;
        case ClientType::normal:
        case ClientType::dialog: break;
    }
    if (client.above) return WindowLayer::above;
    if (client.below) return WindowLayer::below;
    return WindowLayer::normal;
}

std::optional<std::vector<xcb_window_t>> X11Clients::stackingFrontFirst() {
    // xfwm4 writes no stacking list until it stacks a second client: until then the client
    // list, newest first, stands in for it.
    auto windows = mirror_.rootProperty(connection_.atoms().netClientListStacking);
    if (!windows) windows = clientList();
    if (!windows) return std::nullopt;
    std::reverse(windows->begin(), windows->end());  // EWMH: bottom-to-top, oldest first
    return windows;
}

std::optional<std::vector<xcb_window_t>> X11Clients::clientList() {
    return mirror_.rootProperty(connection_.atoms().netClientList);
}

// An unreadable client list counts as not managed.
bool X11Clients::isManaged(xcb_window_t window) {
    const auto clients = clientList();
    return clients && std::ranges::find(*clients, window) != clients->end();
}

bool X11Clients::isLiveClientOf(xcb_window_t window, std::int32_t pid) {
    return checkClient(window).get().isClientOf(pid);
}

// The decision is opened before the sync so that the sync belongs to it. The returned object
// carries the call that ends the decision and refers to this object, so it must not outlive it.
Decision X11Clients::freshRead() {
    mirror_.beginDecision();
    Decision read([this] { mirror_.endDecision(); });
    mirror_.sync();
    return read;
}

ClientCheck X11Clients::checkClient(xcb_window_t window) {
    // A known owner completes the answer without a request. When the mirror has none to give, the
    // server is asked, even if the window is in the client list.
    if (const auto owner = mirror_.managedOwner(window))
        return ClientCheck({.exists = true, .managed = true, .owner = owner});
    return checkClientNow(window);
}

ClientCheck X11Clients::checkClientNow(xcb_window_t window) { return ClientCheck(connection_, mirror_, window); }

// Two passes: all checks are sent, then read in the same order. An empty list gives true.
bool X11Clients::allManagedOrGone(const std::vector<xcb_window_t>& windows) {
    std::vector<ClientCheck> checks;
    for (const xcb_window_t window : windows) checks.push_back(checkClientNow(window));
    // Stops at the first window that exists unmanaged; the checks after it are destroyed without
    // get() being called.
    return std::ranges::all_of(checks, [](ClientCheck& check) {
        const ClientCheck::Result client = check.get();
        return client.managed || !client.exists;
    });
}

// Windows the visit does not reach or that have no frame yet are left out, so the result can be
// shorter than the input: match entries by their window, not by index.
std::vector<ClientFacts> X11Clients::facts(const std::vector<xcb_window_t>& windows) {
    const X11Atoms& atoms = connection_.atoms();
    std::vector<ClientFacts> result;
    result.reserve(windows.size());
    mirror_.visitClients(windows, [&](const MirroredClientView& client) {
        if (!client.visibleFrame) return;  // not placed yet
        // No WM_STATE is passed, so iconic stays false here and hidden rests on _NET_WM_STATE
        // alone.
        const ClientStates states = ClientStates::of(atoms, client.states, std::nullopt);
        ClientFacts facts;
        facts.window = client.window;
        facts.pid = client.pid;
        facts.frame = client.visibleFrame;
        facts.type = clientTypeOf(atoms, client.types);
        facts.viewable = client.viewable;
        facts.hidden = states.hidden;
        facts.above = states.above;
        facts.below = states.below;
        facts.fullscreen = states.fullscreen;
        // An unset opacity stays empty instead of becoming 1. As an example, 0x7fffffff gives
        // about 0.5.
        if (client.opacity && !client.opacity->empty()) facts.opacity = double((*client.opacity)[0]) / opaque;
        result.push_back(facts);
    });
    return result;
}

// Minimised here counts WM_STATE Iconic as well as the hidden state, unlike the hidden flag of
// facts().
WindowState X11Clients::windowState(xcb_window_t window) {
    if (const std::optional<MirroredClient> client = mirror_.untitledClient(window)) {
        return windowStateOf(connection_.atoms(), client->visibleFrame, *client);
    }
    // Not a client the mirror knows (yet): read it.
    const LiveClientRequest::Client client = readLive(connection_, mirror_, window);
    // An empty frame is how the caller learns that the window is gone; the other fields are still
    // filled from whatever properties were read.
    return windowStateOf(connection_.atoms(), client.frame ? std::optional(client.frame->visible()) : std::nullopt,
                         client.properties);
}

bool X11Clients::isStandard(xcb_window_t window) { return windowState(window).standard; }

// Goes from the cheapest source to the dearest: the mirrored client, an owner the mirror has
// proven, then the server. A mirrored client whose pid is unknown falls through to the next step.
std::optional<std::int32_t> X11Clients::pidOf(xcb_window_t window) {
    if (const auto client = mirror_.untitledClient(window); client && client->pid) return client->pid;
    if (const auto known = mirror_.provenOwner(window)) return known;
    return checkClient(window).get().owner;
}

bool X11Clients::isClientPid(std::int32_t pid, xcb_window_t known) {
    const auto among = [pid](const std::vector<std::int32_t>& pids) {
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    // The mirror can only confirm: a process without a managed window may still hold a connection,
    // so a miss leads on to the server.
    if (mirror_.ownsClient(pid)) return true;
    // The client behind `known` may be gone while the process has another connection.
    if (known != XCB_WINDOW_NONE && among(ClientPidsRequest(connection_.raw(), known).get())) return true;
    return among(ClientPidsRequest(connection_.raw(), 0).get());
}

std::optional<ClientFrame> X11Clients::clientFrame(xcb_window_t window) {
    if (const auto client = mirror_.untitledClient(window)) return client->geometry;
    return readLive(connection_, mirror_, window).frame;
}

std::optional<Rect> X11Clients::visibleFrame(xcb_window_t window) { return windowState(window).frame; }

// Empty both for a window the mirror does not know and for a client it has not placed yet.
std::optional<Rect> X11Clients::knownFrame(xcb_window_t window) const {
    const std::optional<MirroredClient> client = mirror_.untitledClient(window);
    return client ? client->visibleFrame : std::nullopt;
}

FrameLookup X11Clients::lookUpFrame(xcb_window_t window) {
    // A mirrored client whose frame window is not recorded goes to the server like an unknown
    // window.
    if (const auto client = mirror_.untitledClient(window); client && client->frame != XCB_WINDOW_NONE) {
        return FrameLookup(client->frame);
    }
    return FrameLookup(connection_.raw(), connection_.root(), window);
}

SizeHints X11Clients::sizeHints(xcb_window_t window) {
    if (const auto client = mirror_.untitledClient(window)) return SizeHints::parse(client->normalHints);
    return SizeHints::parse(
        requestClientProperty(connection_.raw(), connection_.atoms(), window, XCB_ATOM_WM_NORMAL_HINTS).values32());
}

bool X11Clients::watch(xcb_window_t window) {
    // The order matters: a selection request is made only for a window the mirror does not already
    // follow.
    return mirror_.untitledClient(window).has_value() || connection_.watchWindow(window);
}

std::optional<xcb_window_t> X11Clients::activeWindow() {
    const auto values = mirror_.rootProperty(connection_.atoms().netActiveWindow);
    // An unset property, an empty one and an explicit none all mean that no window is active.
    if (!values || values->empty() || (*values)[0] == XCB_WINDOW_NONE) return std::nullopt;
    return (*values)[0];
}

std::optional<WmState> X11Clients::wmState(xcb_window_t window) {
    // For a mirrored client an unset WM_STATE is the answer; the server is not asked again.
    if (const auto client = mirror_.untitledClient(window)) return wmStateOf(client->wmState);
    return wmStateNow(window);
}

std::optional<WmState> X11Clients::wmStateNow(xcb_window_t window) {
    return wmStateOf(
        requestClientProperty(connection_.raw(), connection_.atoms(), window, connection_.atoms().wmState).values32());
}

bool X11Clients::isWithdrawnNow(xcb_window_t window) {
    // The check is sent before the WM_STATE read and read after it. Replies come in order, so by
    // the time the state is here the check's replies are too, and get() does not wait for another
    // round trip.
    ClientCheck check = checkClientNow(window);
    const bool iconic = wmStateNow(window) == WmState::iconic;
    // A destroyed window is neither managed nor iconic, so it gives true as well.
    return !check.get().managed && !iconic;
}

std::optional<std::string> X11Clients::title(xcb_window_t window) {
    // The full client is fetched here, as untitledClient() leaves the texts out.
    if (const auto client = mirror_.client(window)) return titleOf(client->netWmName, client->wmName);
    xcb_connection_t* c = connection_.raw();
    PropertyRequest netWmName = requestClientProperty(c, connection_.atoms(), window, connection_.atoms().netWmName);
    PropertyRequest wmName = requestClientProperty(c, connection_.atoms(), window, XCB_ATOM_WM_NAME);
    // Both names were requested before this first wait, so falling back to WM_NAME costs no second
    // round trip.
    const auto netName = netWmName.get();
    return titleOf(netName, wmName.get());
}

std::optional<std::string> X11Clients::titleOf(const std::optional<PropertyValue>& netWmName,
                                               const std::optional<PropertyValue>& wmName) const {
    // A _NET_WM_NAME that is set wins even when it is empty; WM_NAME is consulted only when it is
    // missing or not 8-bit.
    if (netWmName && netWmName->format == 8) return sanitizeUtf8(netWmName->data);
    if (!wmName || wmName->format != 8) return std::nullopt;
    // ICCCM 2.7.1: the type names the encoding. Xlib stores STRING (Latin-1) where it can and
    // COMPOUND_TEXT where it cannot; some clients store UTF8_STRING, and a client may store
    // the text of its locale, typed with the name of that locale's encoding.
    const X11Atoms& atoms = connection_.atoms();
    if (wmName->type == XCB_ATOM_STRING) return latin1ToUtf8(wmName->data);
    if (wmName->type == atoms.utf8String) return sanitizeUtf8(wmName->data);
    if (wmName->type == atoms.compoundText) return compoundTextToUtf8(wmName->data);
    // An empty name would make iconv take our own locale's.
    const std::string encoding = encodingName(wmName->type);
    if (!encoding.empty()) {
        if (std::optional<std::string> text = charsetToUtf8(wmName->data, encoding)) return text;
    }
    // The last resort, for a type without a usable name or text that its charset could not
    // convert: each Latin-1 byte maps to a character, so there is still a title to show.
    return latin1ToUtf8(wmName->data);
}

std::string X11Clients::encodingName(xcb_atom_t type) const {
    // The lock is held across the request to the server, so two threads that meet the same new
    // type ask once. An atom keeps its name as long as the server runs, so entries need no expiry.
    // The name is returned as a copy and can be used after the lock is released.
    std::lock_guard lock(encodingNamesMutex_);
    const auto known = encodingNames_.find(type);
    if (known != encodingNames_.end()) return known->second;
    return encodingNames_.emplace(type, atomName(connection_.raw(), type)).first->second;
}

// The role is read from the server at each call, even for a client the mirror knows.
std::optional<std::string> X11Clients::windowRole(xcb_window_t window) {
    const auto value =
        requestClientProperty(connection_.raw(), connection_.atoms(), window, connection_.atoms().wmWindowRole).get();
    if (!value || value->format != 8 || value->data.empty()) return std::nullopt;
    return latin1ToUtf8(value->data);
}

std::optional<std::string> X11Clients::windowClass(xcb_window_t window) { return classPart(window, 1); }

std::optional<std::string> X11Clients::windowInstance(xcb_window_t window) { return classPart(window, 0); }

std::optional<std::string> X11Clients::classPart(xcb_window_t window, int part) {
    if (const auto client = mirror_.client(window)) return partOfClass(client->wmClass, part);
    return partOfClass(requestClientProperty(connection_.raw(), connection_.atoms(), window, XCB_ATOM_WM_CLASS).get(),
                       part);
}

// Builds its request directly because shapeOf has no case for the icon: its default type is ATOM,
// and the server would return no data for a CARDINAL property.
PropertyValues X11Clients::wmIcon(xcb_window_t window) {
    return PropertyRequest(connection_.raw(), window, connection_.atoms().netWmIcon, XCB_ATOM_CARDINAL, wmIconMaxLongs)
        .values32();
}

bool X11Clients::isMinimized(xcb_window_t window) { return windowState(window).minimized; }

std::optional<ClassedWindow> X11Clients::firstWindowOf(std::int32_t pid) {
    sync();  // naming an application: its windows of this moment
    // The mirror's answer ends the search. Below, the server is asked about the owner of each
    // listed window, which also finds clients whose owner the mirror does not hold.
    if (const auto first = mirror_.firstClientOf(pid)) return ClassedWindow{first->window, classOf(first->wmClass)};
    const auto clients = clientList();
    if (!clients) return std::nullopt;
    xcb_connection_t* c = connection_.raw();
    std::vector<OwnerRequest> owners;
    std::vector<PropertyRequest> classes;
    owners.reserve(clients->size());
    classes.reserve(clients->size());
    // Owner and class requests go out in pairs for the whole list, so the index i means the same
    // window in clients, owners and classes.
    for (const xcb_window_t window : *clients) {
        owners.emplace_back(c, connection_.atoms(), window);
        classes.push_back(requestClientProperty(c, connection_.atoms(), window, XCB_ATOM_WM_CLASS));
    }
    for (std::size_t i = 0; i < clients->size(); ++i) {
        // The replies of the windows after it are discarded unread.
        if (owners[i].get() == pid) return ClassedWindow{(*clients)[i], classOf(classes[i].get())};
    }
    return std::nullopt;
}

bool X11Clients::ownsRegularWindow(std::int32_t pid) {
    const auto clients = clientList();
    if (!clients) return false;
    const X11Atoms& atoms = connection_.atoms();
    bool regular = false;
    mirror_.visitClients(*clients, [&](const MirroredClientView& client) {
        // The visit goes on after a match, so the flag turns the remaining calls into no-ops and
        // keeps a later window from overwriting true.
        if (regular || client.pid != pid) return;
        const bool utility = clientTypeOf(atoms, client.types) == ClientType::utility;
        regular = !utility && !ClientStates::of(atoms, client.states, std::nullopt).skipTaskbar;
    });
    return regular;
}

// Nothing means that no list could be read; an empty vector means that the process has no placed
// client in it. Clients of unknown pid are dropped, and erasing keeps the front-first order.
std::optional<std::vector<ClientFacts>> X11Clients::windowsOf(std::int32_t pid) {
    const auto stacking = stackingFrontFirst();
    if (!stacking) return std::nullopt;
    std::vector<ClientFacts> all = facts(*stacking);
    std::erase_if(all, [pid](const ClientFacts& client) { return client.pid != pid; });
    return all;
}

std::optional<xcb_window_t> X11Clients::frontWindowOf(std::int32_t pid) {
    const auto windows = windowsOf(pid);
    if (!windows) return std::nullopt;
    // A minimised window keeps its place in the stacking list: skip it.
    const auto front = std::find_if(windows->begin(), windows->end(), [](const ClientFacts& c) { return !c.hidden; });
    // A process whose windows are all hidden has no front window, just like one without windows.
    if (front == windows->end()) return std::nullopt;
    return front->window;
}

}  // namespace pivora

// The facts of a client's properties.
#include "desktop/x11/windows/x11_client_facts.h"

#include <algorithm>
#include <array>

#include "desktop/x11/windows/x11_window_type.h"

namespace pivora {
namespace {

// Turns the raw property values of a client window into the facts the backend works with: its
// states, its margins and the frame the user sees. Every read goes through requestClientProperty,
// which takes type and length from one table. ClientPropertiesRequest sends eight such reads at
// construction, and its get() files the replies into ClientProperties by atom. The functions that
// interpret values work on those values alone and ask the server nothing, so they serve mirrored
// and freshly read properties alike.
struct PropertyShape {
    xcb_atom_t type = XCB_ATOM_ATOM;
    std::uint32_t maxLongs = 1 << 16;
};

// The server returns no data for a property stored under a type other than the one asked for, so a
// new property needs its own case unless it is an atom list. Lengths count 32-bit units; a case
// that names only a type keeps the default of 65536.
PropertyShape shapeOf(const X11Atoms& atoms, xcb_atom_t atom) {
    if (atom == atoms.netFrameExtents || atom == atoms.gtkFrameExtents) return {XCB_ATOM_CARDINAL, 4};
    if (atom == atoms.netWmWindowOpacity) return {XCB_ATOM_CARDINAL, 1};
    if (atom == XCB_ATOM_WM_TRANSIENT_FOR) return {XCB_ATOM_WINDOW, 1};
    if (atom == atoms.wmState) return {atoms.wmState, 2};
    if (atom == XCB_ATOM_WM_NORMAL_HINTS) return {XCB_ATOM_WM_SIZE_HINTS, sizeHintsLongs};
    if (atom == atoms.netWmName) return {atoms.utf8String};
    // WM_NAME is STRING or, from some clients, UTF8_STRING.
    if (atom == XCB_ATOM_WM_NAME) return {XCB_GET_PROPERTY_TYPE_ANY};
    if (atom == XCB_ATOM_WM_CLASS || atom == atoms.wmWindowRole) return {XCB_ATOM_STRING};
    return {};  // _NET_WM_WINDOW_TYPE, _NET_WM_STATE: atom lists
}

// X sizes are 16-bit: no frame edge is wider.
constexpr std::uint32_t widestEdge = 65535;

// The comma goes in only once there is text before it: 26, 26, 23 gives "26,26,23", and no values
// give an empty string.
std::string valuesText(const std::vector<std::uint32_t>& values) {
    std::string text;
    for (const std::uint32_t value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// In the order of the replies read.
std::array<xcb_atom_t, 8> clientPropertyAtoms(const X11Atoms& atoms) {
    // Both the sending and the reading of ClientPropertiesRequest walk this order, so reply i
    // belongs to atom i. Each atom listed needs a case in slotFor.
    return {atoms.netWmWindowType,     atoms.netWmState, atoms.netFrameExtents,    atoms.gtkFrameExtents,
            XCB_ATOM_WM_TRANSIENT_FOR, atoms.wmState,    atoms.netWmWindowOpacity, XCB_ATOM_WM_NORMAL_HINTS};
}

}  // namespace

// The pointer leads into this object and is good only as long as the object stays in place.
PropertyValues* ClientProperties::slotFor(const X11Atoms& atoms, xcb_atom_t atom) {
    if (atom == atoms.netWmWindowType) return &types;
    if (atom == atoms.netWmState) return &states;
    if (atom == atoms.netFrameExtents) return &extents;
    if (atom == atoms.gtkFrameExtents) return &gtkExtents;
    if (atom == XCB_ATOM_WM_TRANSIENT_FOR) return &transientFor;
    if (atom == atoms.wmState) return &wmState;
    if (atom == atoms.netWmWindowOpacity) return &opacity;
    if (atom == XCB_ATOM_WM_NORMAL_HINTS) return &normalHints;
    return nullptr;
}

ClientPropertiesRequest::ClientPropertiesRequest(xcb_connection_t* connection, const X11Atoms& atoms,
                                                 xcb_window_t window)
    : atoms_(atoms) {
    // All requests leave before any reply is awaited, so the eight reads share one round trip. The
    // atoms are kept by reference and must outlive this request.
    for (const xcb_atom_t atom : clientPropertyAtoms(atoms)) {
        reads_.push_back(requestClientProperty(connection, atoms, window, atom));
    }
}

ClientProperties ClientPropertiesRequest::get() {
    ClientProperties properties;
    const std::array<xcb_atom_t, 8> atoms = clientPropertyAtoms(atoms_);
    // The slot is dereferenced without a test, which holds because slotFor knows all eight atoms
    // of the list.
    for (std::size_t i = 0; i < atoms.size(); ++i) *properties.slotFor(atoms_, atoms[i]) = reads_[i].values32();
    return properties;
}

std::optional<WmState> wmStateOf(const PropertyValues& values) {
    // Unset and empty both mean no state. A number without an enumerator is passed on as it is and
    // equals none of them.
    if (!values || values->empty()) return std::nullopt;
    return WmState((*values)[0]);
}

ClientStates ClientStates::of(const X11Atoms& atoms, const PropertyValues& netStates, const PropertyValues& wmState) {
    // An unset _NET_WM_STATE makes each of these states false; WM_STATE feeds only iconic.
    const auto has = [&](xcb_atom_t state) { return netStates && contains(*netStates, state); };
    return {.hidden = has(atoms.netWmStateHidden),
            .above = has(atoms.netWmStateAbove),
            .below = has(atoms.netWmStateBelow),
            .fullscreen = has(atoms.netWmStateFullscreen),
            .maximized = has(atoms.netWmStateMaximizedVert) || has(atoms.netWmStateMaximizedHorz),
            .skipTaskbar = has(atoms.netWmStateSkipTaskbar),
            .iconic = wmStateOf(wmState) == WmState::iconic};
}

WindowState windowStateOf(const X11Atoms& atoms, const std::optional<Rect>& frame, const ClientProperties& properties) {
    const PropertyValues& transientFor = properties.transientFor;
    // A WM_TRANSIENT_FOR that names no window (0) does not make the window transient.
    const bool transient = transientFor && !transientFor->empty() && (*transientFor)[0] != XCB_WINDOW_NONE;
    const ClientStates states = ClientStates::of(atoms, properties.states, properties.wmState);
    WindowState state;
    state.frame = frame;
    state.standard = !transient && clientTypeOf(atoms, properties.types) == ClientType::normal;
    state.fullscreen = states.fullscreen;
    state.maximized = states.maximized;
    state.minimized = states.hidden || states.iconic;
    return state;
}

PropertyRequest requestClientProperty(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window,
                                      xcb_atom_t atom) {
    const PropertyShape shape = shapeOf(atoms, atom);
    return PropertyRequest(connection, window, atom, shape.type, shape.maxLongs);
}

std::optional<FrameExtents> FrameExtents::parse(const PropertyValues& values) {
    if (!values || values->size() < 4) return FrameExtents{};
    const auto edge = [&](std::size_t at) { return (*values)[at]; };
    // The comparison is unsigned and comes before the cast: a -1 written by a client arrives as
    // 4294967295 and is refused instead of becoming a negative margin.
    if (edge(0) > widestEdge || edge(1) > widestEdge || edge(2) > widestEdge || edge(3) > widestEdge) {
        return std::nullopt;
    }
    return FrameExtents{std::int32_t(edge(0)), std::int32_t(edge(1)), std::int32_t(edge(2)), std::int32_t(edge(3))};
}

ClientFrame ClientFrame::of(const Rect& client, const PropertyValues& managerExtents,
                            const PropertyValues& shadowExtents) {
    ClientFrame frame;
    frame.client = client;
    // The values are dereferenced untested: only a property with at least four values can be
    // refused, since an unset or short one parses as zeros.
    const auto refuse = [&frame](const char* name, const PropertyValues& values) {
        frame.refused += (frame.refused.empty() ? "" : "; ") + std::string(name) + " " + valuesText(*values);
    };
    if (const std::optional<FrameExtents> manager = FrameExtents::parse(managerExtents)) {
        frame.manager = *manager;
    } else {
        refuse("_NET_FRAME_EXTENTS", managerExtents);
    }
    const std::optional<FrameExtents> shadow = FrameExtents::parse(shadowExtents);
    // Zero margins are accepted apart from the size test, which a client of width or height 0
    // would fail even with them (0 < 0).
    const bool none = shadow && shadow->left == 0 && shadow->right == 0 && shadow->top == 0 && shadow->bottom == 0;
    // The comparison is strict so that something stays visible: margins of 30 and 30 are refused
    // on a width of 60 and accepted on 61.
    if (shadow &&
        (none || (shadow->left + shadow->right < client.width && shadow->top + shadow->bottom < client.height))) {
        frame.shadow = *shadow;
    } else {
        refuse("_GTK_FRAME_EXTENTS", shadowExtents);
        frame.refused += " on a " + std::to_string(std::int64_t(client.width)) + "x" +
                         std::to_string(std::int64_t(client.height)) + " window";
    }
    return frame;
}

// A client at (100,100) of 800x600 with shadow 26,26,23,29 and no manager frame shows at (126,123)
// with 748x548. A manager frame moves the edges outward instead.
Rect ClientFrame::visible() const {
    const ClientSize grown = added();
    return {client.x + double(shadow.left) - double(manager.left), client.y + double(shadow.top) - double(manager.top),
            client.width + grown.width, client.height + grown.height};
}

ClientSize ClientFrame::added() const {
    return {manager.left + manager.right - shadow.left - shadow.right,
            manager.top + manager.bottom - shadow.top - shadow.bottom};
}

// The manager's margins do not enter, since the point a request names is already the corner of
// that outer frame. With a left shadow of 26 and a top one of 23, a visible origin of (126,123)
// asks for (100,100).
Point ClientFrame::requestOrigin(Point visibleOrigin) const {
    return {visibleOrigin.x - double(shadow.left), visibleOrigin.y - double(shadow.top)};
}

WindowState asWithdrawn(WindowState state) {
    // The state came by value, so the caller's own copy keeps its flag.
    state.minimized = true;
    return state;
}

}  // namespace pivora

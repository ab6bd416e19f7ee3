// The facts of a client's properties.
#include "desktop/x11/x11_client_facts.h"

namespace pivora {
namespace {

// Chooses the type and length with which each client property is requested, and does the
// arithmetic between a client's own rectangle and the frame the user sees. requestClientProperty
// sends whatever shapeOf picked, so whoever reads the reply depends on that choice. The
// ClientFrame methods combine two sets of extents: the manager's enlarge the client, the shadow's
// shrink it.
struct PropertyShape {
    xcb_atom_t type = XCB_ATOM_ATOM;
    std::uint32_t maxLongs = 1 << 16;
};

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

}  // namespace

PropertyRequest requestClientProperty(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t window,
                                      xcb_atom_t atom) {
    const PropertyShape shape = shapeOf(atoms, atom);
    return PropertyRequest(connection, window, atom, shape.type, shape.maxLongs);
}

FrameExtents FrameExtents::parse(const PropertyValues& values) {
    if (!values || values->size() < 4) return {};
    return {(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

// A client at x 100 and 800 wide, with a shadow of 10 on the left and right and no manager border,
// is visible from x 110 with width 780.
Rect ClientFrame::visible() const {
    const ClientSize grown = added();
    return {client.x + double(shadow.left) - double(manager.left), client.y + double(shadow.top) - double(manager.top),
            client.width + grown.width, client.height + grown.height};
}

ClientSize ClientFrame::added() const {
    // Summed as signed numbers because the result may be negative: no border and shadows of 10 and
    // 10 give -20.
    const auto edges = [](std::uint32_t a, std::uint32_t b) { return std::int32_t(a) + std::int32_t(b); };
    return {edges(manager.left, manager.right) - edges(shadow.left, shadow.right),
            edges(manager.top, manager.bottom) - edges(shadow.top, shadow.bottom)};
}

// Only the shadow is undone here; the manager's border stays inside the requested origin.
Point ClientFrame::requestOrigin(Point visibleOrigin) const {
    return {visibleOrigin.x - double(shadow.left), visibleOrigin.y - double(shadow.top)};
}

WindowState asWithdrawn(WindowState state) {
    state.minimized = true;
    return state;
}

}  // namespace pivora

// Interning a screen's manager selection and following its owner through XFixes.
#include "desktop/x11/connection/x11_screen_selection.h"

#include <xcb/xfixes.h>

#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// Resolves a per-screen selection name to an atom, then tracks who owns it in two ways: owner()
// asks the server with a round trip, while ownerChange() decodes events already received. The
// constructor sets atom_ and fixesEvent_, and both stay fixed afterwards. When XFixes is
// unavailable but the atom was interned, owner() still works and ownerChange() returns nothing for
// every event.
X11ScreenSelection::X11ScreenSelection(X11Connection& connection, const std::string& prefix)
    : events_(connection.eventsRaw()) {
    const std::string name = prefix + std::to_string(connection.screenNumber());
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        events_, xcb_intern_atom(events_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (atom) atom_ = atom->atom;
    // This pointer belongs to xcb's extension cache, so unlike the replies it is not wrapped for
    // freeing.
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(events_, &xcb_xfixes_id);
    // XFixes requires a client to negotiate the version before its other requests, so this
    // precedes the selection below.
    const Reply<xcb_xfixes_query_version_reply_t> version(
        fixes != nullptr && fixes->present != 0
            ? xcb_xfixes_query_version_reply(events_, xcb_xfixes_query_version(events_, 5, 0), nullptr)
            : nullptr);
    if (!version || atom_ == XCB_ATOM_NONE) return;
    fixesEvent_ = fixes->first_event;
    xcb_xfixes_select_selection_input(events_, connection.root(), atom_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The selection request has no reply to wait for, so without a flush it could sit in the
    // output buffer.
    xcb_flush(events_);
}

xcb_window_t X11ScreenSelection::owner() const {
    if (atom_ == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(events_, xcb_get_selection_owner(events_, atom_), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<xcb_window_t> X11ScreenSelection::ownerChange(const xcb_generic_event_t& event) const {
    // The mask strips the bit that marks events sent by clients: with a first event of 87, both 87
    // and 215 match. The zero test matters because xcb delivers errors with response_type 0, which
    // would match an unset fixesEvent_.
    if (fixesEvent_ == 0 || (event.response_type & 0x7F) != fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        return std::nullopt;
    }
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != atom_) return std::nullopt;
    // A window destroyed or a client gone leaves the selection without owner.
    return notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify.owner
                                                                            : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace pivora

// The compositing-manager check and our windows' stacking requests.
#include "desktop/x11/own-windows/x11_own_windows.h"

#include <algorithm>
#include <cmath>

#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/windows/x11_clients.h"

namespace pivora {
namespace {

// Openbox ignores restack requests with any other source indication.
constexpr std::uint32_t sourcePager = 2;
// The actions of a _NET_WM_STATE message, sent as its first item.
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;

}  // namespace

X11OwnWindows::X11OwnWindows(X11Connection& connection, X11Clients& clients)
    : connection_(connection), clients_(clients) {
    connection_.addEventHandler([this](const xcb_generic_event_t& event) {
        // The top bit of response_type marks an event sent by another client; masked off, both
        // kinds compare alike.
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == connection_.root() && notify.atom == connection_.atoms().netClientListStacking) {
            keepOrder();
        }
    });
}

void X11OwnWindows::keepOrderedAbove(std::uint32_t upper, std::uint32_t lower) {
    {
        // Released before keepOrder, which locks the same non-recursive mutex and would otherwise
        // deadlock.
        std::lock_guard lock(orderMutex_);
        order_ = std::pair(upper, lower);
    }
    // Applies the order now; the event handler alone would wait for the next change of the
    // stacking list.
    keepOrder();
}

// Compares the wanted pair with the current stacking and asks for a restack only when both windows
// are listed in the wrong order.
void X11OwnWindows::keepOrder() {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> order;
    {
        // Copied out so that the mutex is not held while the stacking is read and a request is
        // sent.
        std::lock_guard lock(orderMutex_);
        order = order_;
    }
    if (!order) return;
    const auto stacking = clients_.stackingFrontFirst();
    // With no list there is nothing to compare; the stored order stays and is tried again at the
    // next change.
    if (!stacking) return;
    // The list runs front to back, so the smaller position is nearer the viewer: upper at 0 and
    // lower at 2 is right, upper at 3 and lower at 1 needs a restack.
    const auto upper = std::ranges::find(*stacking, order->first);
    const auto lower = std::ranges::find(*stacking, order->second);
    // Either one unmapped (hidden, closed) is in no list and in no one's way.
    if (upper == stacking->end() || lower == stacking->end() || upper < lower) return;
    // A restack that the manager carries out changes the list and leads back here; the check above
    // then finds the order right, which ends the cycle.
    orderAbove(order->first, order->second);
}

bool X11OwnWindows::place(std::uint32_t window, Point origin) {
    // Gravity 10 (static): x and y are the client's own top-left corner. Bits 8 and 9 say
    // x and y are given; 12 and 13 hold the source.
    const std::uint32_t flags = 10 | (1u << 8) | (1u << 9) | (sourcePager << 12);
    // Goes through a signed integer because converting a negative double straight to unsigned is
    // undefined; -10.4 becomes -10 and is sent as 0xFFFFFFF6.
    const auto value = [](double v) { return std::uint32_t(std::int32_t(std::lround(v))); };
    // The last two items are width and height; their flag bits, 10 and 11, are unset, so the zeros
    // do not resize the window.
    return connection_.sendToRoot(window, connection_.atoms().netMoveresizeWindow,
                                  {flags, value(origin.x), value(origin.y), 0, 0});
}

// The selection's owner is followed by events: the flash asks with no round trip.
bool X11OwnWindows::compositorRunning() { return clients_.compositorRunning(); }

bool X11OwnWindows::setKeepAbove(std::uint32_t window, bool above) {
    return connection_.sendToRoot(
        window, connection_.atoms().netWmState,
        {above ? stateAdd : stateRemove, connection_.atoms().netWmStateAbove, 0, sourcePager, 0});
}

bool X11OwnWindows::orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) {
    // With no sibling, Below means under the whole stack.
    return restack(window, sibling.value_or(XCB_WINDOW_NONE), XCB_STACK_MODE_BELOW);
}

bool X11OwnWindows::orderAbove(std::uint32_t window, std::uint32_t sibling) {
    return restack(window, sibling, XCB_STACK_MODE_ABOVE);
}

bool X11OwnWindows::restack(std::uint32_t window, std::uint32_t sibling, std::uint8_t stackMode) {
    // Looked up at each call, so the route follows the manager record of the moment, even after
    // another manager has taken over.
    if (!clients_.manager().restacksByMessage(connection_.atoms())) {
        return connection_.requestRestack(window, sibling, stackMode);
    }
    return connection_.sendToRoot(window, connection_.atoms().netRestackWindow,
                                  {sourcePager, sibling, stackMode, 0, 0});
}

bool X11OwnWindows::showOnEveryDesktop(std::uint32_t window) {
    xcb_connection_t* c = connection_.raw();
    const X11Atoms& atoms = connection_.atoms();
    const std::uint32_t states[] = {atoms.netWmStateSticky, atoms.netWmStateSkipTaskbar, atoms.netWmStateSkipPager};
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    // Appended, so states already set on the window are kept; a replace would drop them.
    const xcb_void_cookie_t stated =
        xcb_change_property_checked(c, XCB_PROP_MODE_APPEND, window, atoms.netWmState, XCB_ATOM_ATOM, 32, 3, states);
    const xcb_void_cookie_t placed = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, atoms.netWmDesktop,
                                                                 XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    // Both requests are queued before the first check waits for the server, and both are checked
    // even if the first failed, so that neither error is left for the event queue.
    Reply<xcb_generic_error_t> stateError(xcb_request_check(c, stated));
    Reply<xcb_generic_error_t> desktopError(xcb_request_check(c, placed));
    return !stateError && !desktopError;
}

}  // namespace pivora

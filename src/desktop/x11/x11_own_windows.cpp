// The compositing-manager check and our windows' stacking requests.
#include "desktop/x11/x11_own_windows.h"

#include "desktop/x11/x11_clients.h"
#include "desktop/x11/x11_connection.h"
#include "desktop/x11/x11_reply.h"

namespace pivora {
namespace {

// Openbox ignores restack requests with any other source indication.
constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;

}  // namespace

// The selection's owner is followed by events: the flash asks with no round trip.
bool X11OwnWindows::compositorRunning() { return clients_.compositorRunning(); }

bool X11OwnWindows::setKeepAbove(std::uint32_t window, bool above) {
    return connection_.sendToRoot(
        window, connection_.atoms().netWmState,
        {above ? stateAdd : stateRemove, connection_.atoms().netWmStateAbove, 0, sourcePager, 0});
}

bool X11OwnWindows::orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) {
    return restack(window, sibling.value_or(XCB_WINDOW_NONE), XCB_STACK_MODE_BELOW);
}

bool X11OwnWindows::orderAbove(std::uint32_t window, std::uint32_t sibling) {
    return restack(window, sibling, XCB_STACK_MODE_ABOVE);
}

bool X11OwnWindows::restack(std::uint32_t window, std::uint32_t sibling, std::uint8_t stackMode) {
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
    const xcb_void_cookie_t stated =
        xcb_change_property_checked(c, XCB_PROP_MODE_APPEND, window, atoms.netWmState, XCB_ATOM_ATOM, 32, 3, states);
    const xcb_void_cookie_t placed = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, atoms.netWmDesktop,
                                                                 XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    Reply<xcb_generic_error_t> stateError(xcb_request_check(c, stated));
    Reply<xcb_generic_error_t> desktopError(xcb_request_check(c, placed));
    return !stateError && !desktopError;
}

}  // namespace pivora

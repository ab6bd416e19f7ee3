// The compositing-manager check and our windows' stacking requests.
#include "desktop/x11/x11_own_windows.h"

#include "desktop/x11/x11_connection.h"
#include "desktop/x11/x11_mirror.h"

namespace pivora {
namespace {

// Openbox ignores restack requests with any other source indication.
constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;

}  // namespace

// The selection's owner is followed by events: the flash asks with no round trip.
bool X11OwnWindows::compositorRunning() { return mirror_.compositorRunning(); }

bool X11OwnWindows::setKeepAbove(std::uint32_t window, bool above) {
    return connection_.sendToRoot(
        window, connection_.atoms().netWmState,
        {above ? stateAdd : stateRemove, connection_.atoms().netWmStateAbove, 0, sourcePager, 0});
}

bool X11OwnWindows::orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) {
    return connection_.sendToRoot(window, connection_.atoms().netRestackWindow,
                                  {sourcePager, sibling.value_or(XCB_WINDOW_NONE), XCB_STACK_MODE_BELOW, 0, 0});
}

}  // namespace pivora

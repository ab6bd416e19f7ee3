// EWMH client messages and the waits for their effects.
#include "desktop/x11/x11_window_actions.h"

#include <algorithm>
#include <cmath>

namespace pivora {
namespace {

// EWMH source indication 2: a pager. Openbox ignores restacks from sources 0 and 1.
constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t stateRemove = 0;  // _NET_WM_STATE action
constexpr std::uint32_t gravityNorthWest = 1;
constexpr std::uint32_t moveResizeX = 1 << 8, moveResizeY = 1 << 9, moveResizeWidth = 1 << 10,
                        moveResizeHeight = 1 << 11;
constexpr std::uint32_t sourceShift = 12;

std::int32_t whole(double value) { return std::int32_t(std::lround(value)); }

}  // namespace

bool X11WindowActions::sendToRoot(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
    const bool sent = connection_.sendToRoot(window, type, data);
    clients_.changedByDecision();
    return sent;
}

bool X11WindowActions::requestActivation(xcb_window_t window, SteadyTime deadline) {
    // Openbox accepts any time here, but other window managers refuse stale ones: the time
    // of the decision's own sync is fresh and costs no further round trip.
    const std::optional<xcb_timestamp_t> decided = clients_.decisionTime();
    const xcb_timestamp_t time = decided ? *decided : connection_.serverTime(deadline);
    return sendToRoot(window, connection_.atoms().netActiveWindow, {sourcePager, time, 0, 0, 0});
}

bool X11WindowActions::activate(xcb_window_t window, SteadyTime deadline) {
    if (!requestActivation(window, deadline)) return false;
    return connection_.waitFor(deadline, [&] { return clients_.activeWindow() == window; });
}

bool X11WindowActions::raise(xcb_window_t window, xcb_window_t frame, SteadyTime deadline) {
    // A restack is sent at once, also for a window on top already (openbox then changes
    // nothing): the on-top check costs two round trips, and the wait below makes it anyway.
    const xcb_atom_t stacking = connection_.atoms().netClientListStacking;
    const std::uint64_t configuresBefore = connection_.configureCount(frame);
    const std::uint64_t stackingBefore = connection_.rootPropertyCount(stacking);
    if (!requestRaise(window)) return false;
    // The frame moves first and the stacking list follows; readers of the list must see it.
    return connection_.waitFor(deadline, [&] {
        return (connection_.configureCount(frame) != configuresBefore &&
                connection_.rootPropertyCount(stacking) != stackingBefore) ||
               onTopOfItsLayer(window);
    });
}

bool X11WindowActions::requestRaise(xcb_window_t window) {
    const X11Atoms& atoms = connection_.atoms();
    if (clients_.manager().restacksByMessage(atoms)) {
        return sendToRoot(window, atoms.netRestackWindow, {sourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    }
    // xfwm4 takes a request without a sibling (XRaiseWindow) for an activation, one with a
    // sibling it only restacks.
    const std::optional<xcb_window_t> front = frontOfItsLayer(window);
    if (!front) return false;
    if (*front == window) return true;  // on top already: the wait ends at once
    const bool sent = connection_.requestRestack(window, *front, XCB_STACK_MODE_ABOVE);
    clients_.changedByDecision();
    return sent;
}

std::optional<xcb_window_t> X11WindowActions::frontOfItsLayer(xcb_window_t window) {
    const auto stacking = clients_.stackingFrontFirst();
    if (!stacking) return std::nullopt;
    const auto at = std::find(stacking->begin(), stacking->end(), window);
    if (at == stacking->end()) return std::nullopt;
    const std::vector<ClientFacts> upToIt = clients_.facts(std::vector<xcb_window_t>(stacking->begin(), at + 1));
    if (upToIt.empty() || upToIt.back().window != window) return std::nullopt;
    const std::int64_t layer = windowLayer(upToIt.back());
    // Found nothing: the window itself, last.
    const auto hiding = std::find_if(upToIt.begin(), upToIt.end() - 1, [layer](const ClientFacts& client) {
        return client.viewable && !client.hidden && windowLayer(client) <= layer;
    });
    return hiding->window;
}

bool X11WindowActions::leaveFullStates(xcb_window_t window, SteadyTime deadline) {
    // A maximised window keeps its size against a move or resize (openbox) until it is
    // taken out of the state, as a snap takes it out of it.
    const auto inFullState = [&] {
        const WindowState state = clients_.windowState(window);
        return state.maximized || state.fullscreen;
    };
    if (!inFullState()) return true;
    const std::optional<Rect> full = clients_.outerFrame(window);
    const X11Atoms& atoms = connection_.atoms();
    if (!sendToRoot(window, atoms.netWmState,
                    {stateRemove, atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz, sourcePager, 0}) ||
        !sendToRoot(window, atoms.netWmState, {stateRemove, atoms.netWmStateFullscreen, 0, sourcePager, 0})) {
        return false;
    }
    // The frame it comes back to may be configured after the state is written: a move that
    // started from the full frame would take that configure for its answer.
    return connection_.waitFor(deadline, [&] { return !inFullState() && clients_.outerFrame(window) != full; });
}

bool X11WindowActions::moveResize(xcb_window_t window, std::optional<Point> origin, std::optional<Size> size,
                                  SteadyTime deadline) {
    clients_.sync();  // the frame it starts from is the present one
    // The frame is configured before the client: only the client's own ConfigureNotify
    // says the whole change is done. For a client the mirror knows, nothing from here on
    // asks the server until the request goes out.
    if (!clients_.watch(window)) return false;
    if (!leaveFullStates(window, deadline)) return false;
    FrameLookup lookup = clients_.lookUpFrame(window);
    const SizeHints hints = clients_.sizeHints(window);
    const std::optional<Rect> before = clients_.outerFrame(window);
    const std::optional<xcb_window_t> frame = lookup.get();
    if (!before || !frame) return false;

    // The message carries the client's size; the frame adds its extents. Most window
    // managers hold that size to the client's hints, some give it as asked: either frame
    // is the answer.
    const FrameExtents extents = clients_.frameExtents(window);
    const std::int32_t edgesX = std::int32_t(extents.left + extents.right);
    const std::int32_t edgesY = std::int32_t(extents.top + extents.bottom);
    std::optional<ClientSize> asked;
    std::optional<ClientSize> answer;
    if (size) {
        asked = ClientSize{std::max(1, whole(size->width) - edgesX), std::max(1, whole(size->height) - edgesY)};
        answer = hints.answer(*asked);
    }
    const auto sized = [&](const Rect& now, const ClientSize& client) {
        return now.width == client.width + edgesX && now.height == client.height + edgesY;
    };
    const auto shows = [&](const Rect& now) {
        return (!origin || (now.x == whole(origin->x) && now.y == whole(origin->y))) &&
               (!size || sized(now, *answer) || sized(now, *asked));
    };
    // An answer that is the present frame changes nothing, and no configure would tell it:
    // the one the hints foretell, or the one this window manager gave last time.
    const std::optional<PlacementAnswer> known = clients_.answerTo(window, origin, size);
    if (shows(*before) || (known && known->answered && known->frame == *before)) return true;

    std::uint32_t flags = gravityNorthWest | sourcePager << sourceShift;
    std::array<std::uint32_t, 5> data{};
    if (origin) {
        flags |= moveResizeX | moveResizeY;
        data[1] = std::uint32_t(whole(origin->x));
        data[2] = std::uint32_t(whole(origin->y));
    }
    if (asked) {
        flags |= moveResizeWidth | moveResizeHeight;
        data[3] = std::uint32_t(asked->width);
        data[4] = std::uint32_t(asked->height);
    }
    data[0] = flags;
    const std::uint64_t configuresBefore = connection_.configureCount(*frame);
    if (!sendToRoot(window, connection_.atoms().netMoveresizeWindow, data)) return false;
    const bool answered = connection_.waitFor(deadline, [&] {
        const std::optional<Rect> now = clients_.outerFrame(window);
        if (!now) return false;
        // A configure that left the frame elsewhere is the window manager's answer too.
        return shows(*now) || (connection_.configureCount(*frame) != configuresBefore && *now != *before);
    });
    // Silence is taken for the answer once it repeats.
    if (const std::optional<Rect> now = clients_.outerFrame(window))
        clients_.rememberAnswer(window, {origin, size, *now, answered || (known && known->frame == *now)});
    return answered;
}

bool X11WindowActions::iconify(xcb_window_t window, SteadyTime deadline) {
    // WM_STATE and _NET_WM_STATE live on the client: their PropertyNotify wakes the wait.
    clients_.sync();
    if (!clients_.watch(window)) return false;
    if (clients_.isMinimized(window)) return true;
    if (!sendToRoot(window, connection_.atoms().wmChangeState, {iconicState, 0, 0, 0, 0})) return false;
    return connection_.waitFor(deadline, [&] { return clients_.isMinimized(window); });
}

bool X11WindowActions::deiconify(xcb_window_t window, SteadyTime deadline) {
    clients_.sync();
    if (!clients_.watch(window)) return false;
    if (!clients_.isMinimized(window)) return true;
    if (!requestActivation(window, deadline)) return false;
    return connection_.waitFor(deadline, [&] { return !clients_.isMinimized(window); });
}

}  // namespace pivora

// EWMH client messages and the waits for their effects.
#include "desktop/x11/windows/x11_window_actions.h"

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
    // The manager keeps the full-screen window the user works in above every layer a raise
    // reaches (it drops back once it loses the focus): it hides nothing from a raise.
    const std::optional<xcb_window_t> active = clients_.activeWindow();
    // Found nothing: the window itself, last.
    const auto hiding = std::find_if(upToIt.begin(), upToIt.end() - 1, [layer, active](const ClientFacts& client) {
        const bool keptInFront = client.fullscreen && client.window == active;
        return client.viewable && !client.hidden && !keptInFront && windowLayer(client) <= layer;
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
    const std::optional<Rect> full = clients_.visibleFrame(window);
    const X11Atoms& atoms = connection_.atoms();
    if (!sendToRoot(window, atoms.netWmState,
                    {stateRemove, atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz, sourcePager, 0}) ||
        !sendToRoot(window, atoms.netWmState, {stateRemove, atoms.netWmStateFullscreen, 0, sourcePager, 0})) {
        return false;
    }
    if (!connection_.waitFor(deadline, [&] { return !inFullState(); })) return false;
    // The frame it comes back to, and the frame extents it has out of the state (openbox),
    // may be written after the state: a move that started from the full frame would take
    // that configure for its answer, a size worked out with the old extents would be off by
    // them. A window that was the size of its state already comes back to the very same
    // frame, which no configure tells. The manager's answer to a request sent after these
    // says it is done with them all.
    if (!clients_.manager().supports(atoms.netRequestFrameExtents)) {
        if (clients_.visibleFrame(window) != full) return true;
        return connection_.waitFor(deadline, [&] { return clients_.visibleFrame(window) != full; });
    }
    return connection_.awaitManager(deadline, ManagerRoundTrip::frameExtents);
}

// A move or resize as the message carries it: `origin` and `size` are the visible frame's;
// the message carries the top-left of the manager's frame and the client's size. The size
// asked is the one within the request that the client's hints allow, so that the manager
// has nothing to change.
struct X11WindowActions::MoveResize {
    std::optional<Point> origin;
    std::optional<Size> size;
    xcb_window_t frame = XCB_WINDOW_NONE;
    ClientFrame geometry;
    Rect before;  // the visible frame it starts from
    std::optional<ClientSize> asked;

    MoveResize(std::optional<Point> origin, std::optional<Size> size, xcb_window_t frame, const ClientFrame& geometry,
               const SizeHints& hints)
        : origin(origin), size(size), frame(frame), geometry(geometry), before(geometry.visible()) {
        const ClientSize added = geometry.added();
        if (size) {
            asked = hints.answer(
                {std::max(1, whole(size->width) - added.width), std::max(1, whole(size->height) - added.height)});
        }
    }

    // The visible frame `now` is what was asked for.
    bool shownBy(const Rect& now) const {
        const ClientSize added = geometry.added();
        return (!origin || (now.x == whole(origin->x) && now.y == whole(origin->y))) &&
               (!size || (now.width == asked->width + added.width && now.height == asked->height + added.height));
    }

    // _NET_MOVERESIZE_WINDOW's data: flags and gravity, then x, y, width, height.
    std::array<std::uint32_t, 5> message() const {
        std::uint32_t flags = gravityNorthWest | sourcePager << sourceShift;
        std::array<std::uint32_t, 5> data{};
        if (origin) {
            const Point corner = geometry.requestOrigin({double(whole(origin->x)), double(whole(origin->y))});
            flags |= moveResizeX | moveResizeY;
            data[1] = std::uint32_t(whole(corner.x));
            data[2] = std::uint32_t(whole(corner.y));
        }
        if (asked) {
            flags |= moveResizeWidth | moveResizeHeight;
            data[3] = std::uint32_t(asked->width);
            data[4] = std::uint32_t(asked->height);
        }
        data[0] = flags;
        return data;
    }
};

std::optional<X11WindowActions::MoveResize> X11WindowActions::prepareMoveResize(xcb_window_t window,
                                                                                std::optional<Point> origin,
                                                                                std::optional<Size> size,
                                                                                SteadyTime deadline) {
    clients_.sync();  // the frame it starts from is the present one
    // The frame is configured before the client: only the client's own ConfigureNotify
    // says the whole change is done. For a client the mirror knows, nothing from here on
    // asks the server until the request goes out.
    if (!clients_.watch(window)) return std::nullopt;
    if (!leaveFullStates(window, deadline)) return std::nullopt;
    FrameLookup lookup = clients_.lookUpFrame(window);
    const SizeHints hints = clients_.sizeHints(window);
    const std::optional<ClientFrame> geometry = clients_.clientFrame(window);
    const std::optional<xcb_window_t> frame = lookup.get();
    if (!geometry || !frame) return std::nullopt;
    return MoveResize(origin, size, *frame, *geometry, hints);
}

bool X11WindowActions::awaitMoveResize(xcb_window_t window, const MoveResize& request, std::uint64_t configuresBefore,
                                       std::uint32_t sent, SteadyTime deadline) {
    // ICCCM 4.1.5: a manager tells a client in a frame that it moved it without resizing, and
    // any client that it left the window as it was (a request clamped or refused), with a
    // synthetic ConfigureNotify after the real ones.
    const Rect& before = request.before;
    bool unchanged = false;
    const bool answered = connection_.waitFor(deadline, [&] {
        const std::optional<Rect> now = clients_.visibleFrame(window);
        if (!now) return false;
        // A configure that left the frame elsewhere is the manager's answer too.
        if (request.shownBy(*now) ||
            (connection_.configureCount(request.frame) != configuresBefore && *now != before)) {
            // Left out, the word on a move would end the next request before it is carried out.
            const bool movedOnly =
                request.frame != window && now->size() == before.size() && now->origin() != before.origin();
            return !movedOnly || connection_.syntheticConfigureSince(window, sent);
        }
        unchanged = connection_.syntheticConfigureSince(window, sent);
        return unchanged;
    });
    // A synthetic one that changed nothing may yet be the word on an earlier change (a map, a
    // move): the manager's answer to a request sent after this one says it has handled it.
    if (answered && unchanged && clients_.manager().supports(connection_.atoms().netRequestFrameExtents)) {
        return connection_.awaitManager(deadline, ManagerRoundTrip::frameExtents);
    }
    return answered;
}

bool X11WindowActions::moveResize(xcb_window_t window, std::optional<Point> origin, std::optional<Size> size,
                                  SteadyTime deadline) {
    const std::optional<MoveResize> request = prepareMoveResize(window, origin, size, deadline);
    if (!request) return false;
    // An answer that is the present frame changes nothing, and no configure would tell it:
    // the one the hints foretell, or the one this window manager gave last time.
    const std::optional<PlacementAnswer> known = clients_.answerTo(window, origin, size);
    if (request->shownBy(request->before) || (known && known->answered && known->frame == request->before)) {
        return true;
    }

    const std::uint64_t configuresBefore = connection_.configureCount(request->frame);
    const std::optional<std::uint32_t> sent =
        connection_.sendToRootInOrder(window, connection_.atoms().netMoveresizeWindow, request->message());
    clients_.changedByDecision();
    if (!sent) return false;
    const bool answered = awaitMoveResize(window, *request, configuresBefore, *sent, deadline);
    // Silence is taken for the answer once it repeats.
    if (const std::optional<Rect> now = clients_.visibleFrame(window))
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

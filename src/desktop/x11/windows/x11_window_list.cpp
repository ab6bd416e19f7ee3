// Each managed client as the window list reports it, and the unmanaged windows among them.
#include "desktop/x11/windows/x11_window_list.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/connection/x11_top_levels.h"
#include "desktop/x11/windows/x11_owner.h"
#include "desktop/x11/windows/x11_window_type.h"

namespace pivora {
namespace {

constexpr double opaque = 0xffffffff;
// A press and its release take two; the rest cover presses that come in quick succession
// while the interface thread is busy.
constexpr std::size_t keptMoments = 8;
// As long as a sync may take: a server that takes longer is stuck.
constexpr Duration momentBound = std::chrono::seconds(2);
// A manager a few milliseconds behind answers well within this; one that takes longer is
// busy elsewhere, and the caller reads what there is.
constexpr Duration managerBound = std::chrono::milliseconds(200);

// The first type with a layer of its own among those we know (EWMH 5.6).
std::int64_t unmanagedLayer(const X11Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& types) {
    for (const WindowType type : windowTypes(atoms, types)) {
        switch (type) {
            case WindowType::popupMenu:
            case WindowType::dropdownMenu:
            case WindowType::menu:
            case WindowType::combo: return WindowLayer::menu;
            case WindowType::tooltip: return WindowLayer::tooltip;
            case WindowType::notification: return WindowLayer::notification;
            case WindowType::dnd: return WindowLayer::dnd;
            default: break;
        }
    }
    return WindowLayer::unmanaged;
}

// The facts of a mapped override-redirect child of root, in flight.
struct UnmanagedRequest {
    UnmanagedRequest(X11Connection& connection, xcb_window_t window)
        : window(window),
          geometry(xcb_get_geometry(connection.raw(), window)),
          types(
              requestClientProperty(connection.raw(), connection.atoms(), window, connection.atoms().netWmWindowType)),
          opacity(requestClientProperty(connection.raw(), connection.atoms(), window,
                                        connection.atoms().netWmWindowOpacity)),
          owner(connection.raw(), connection.atoms(), window) {}

    std::optional<WindowInfo> get(X11Connection& connection) {
        Reply<xcb_get_geometry_reply_t> shape(xcb_get_geometry_reply(connection.raw(), geometry, nullptr));
        const auto typeValues = types.values32();
        const auto opacityValues = opacity.values32();
        const std::optional<std::int32_t> pid = owner.get();
        if (!shape) return std::nullopt;  // gone meanwhile
        WindowInfo info;
        info.number = window;
        if (pid) info.ownerPid = *pid;
        info.layer = unmanagedLayer(connection.atoms(), typeValues);
        const double border = 2.0 * shape->border_width;
        info.bounds = Rect{double(shape->x), double(shape->y), shape->width + border, shape->height + border};
        if (opacityValues && !opacityValues->empty()) info.alpha = (*opacityValues)[0] / opaque;
        return info;
    }

    xcb_window_t window;
    xcb_get_geometry_cookie_t geometry;
    PropertyRequest types, opacity;
    OwnerRequest owner;
};

}  // namespace

X11WindowList::X11WindowList(X11Connection& connection, X11Clients& clients, const X11ManagerWatch& manager)
    : connection_(connection), clients_(clients), manager_(manager) {
    // Raw button events reach root whoever has the pointer, from XInput 2.1 on.
    xcb_connection_t* const events = connection_.eventsRaw();
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(events, &xcb_input_id);
    if (xinput && xinput->present) {
        const Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(events, xcb_input_xi_query_version(events, 2, 2), nullptr));
        struct Mask {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        };
        const Mask mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
        if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1))) {
            const Reply<xcb_generic_error_t> error(xcb_request_check(
                events, xcb_input_xi_select_events_checked(events, connection_.root(), 1, &mask.head)));
            if (!error) xinputOpcode_ = xinput->major_opcode;
        }
    }
    connection_.addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
}

void X11WindowList::onEvent(const xcb_generic_event_t& event) {
    if (xinputOpcode_ == 0 || (event.response_type & 0x7F) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != xinputOpcode_ ||
        (generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS && generic.event_type != XCB_INPUT_RAW_BUTTON_RELEASE)) {
        return;
    }
    const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    // Wheel steps come by the hundred and no drag asks for them (as a device sends them:
    // no button map moves them elsewhere).
    if (raw.detail >= 4 && raw.detail <= 7) return;
    Moment moment = capture(raw.time);
    std::lock_guard lock(momentsMutex_);
    buttonMoments_.push_back(std::move(moment));
    if (buttonMoments_.size() > keptMoments) buttonMoments_.pop_front();
    momentKept_.notify_all();
}

X11WindowList::Moment X11WindowList::capture(std::uint32_t inputTime) {
    // From the mirror's memory (the event thread cannot wait for a sync), which windows are
    // managed and which mapped; the unmanaged windows' facts from the server at once, before
    // a menu the click closes is gone.
    const std::unordered_set<xcb_window_t> mapped = clients_.mappedRootChildren();
    return {0, inputTime, manager_.settled() ? managedNow() : std::nullopt, readRootStacking(&mapped)};
}

std::optional<X11WindowList::Moment> X11WindowList::buttonMoment(std::uint32_t inputTime) {
    if (xinputOpcode_ == 0 || inputTime == 0) return std::nullopt;
    std::unique_lock lock(momentsMutex_);
    const auto found = [&] {
        return std::find_if(buttonMoments_.begin(), buttonMoments_.end(),
                            [&](const Moment& m) { return m.inputTime == inputTime; });
    };
    // Kept in server time order: one later than this time means it came and went.
    const auto decided = [&] {
        return found() != buttonMoments_.end() ||
               (!buttonMoments_.empty() && std::int32_t(buttonMoments_.back().inputTime - inputTime) > 0);
    };
    momentKept_.wait_until(lock, std::chrono::steady_clock::now() + momentBound, decided);
    if (const auto at = found(); at != buttonMoments_.end()) return *at;
    return std::nullopt;
}

std::optional<std::vector<WindowInfo>> X11WindowList::copyWindowInfo(WindowListOption option) {
    // What the mirror holds then is stale or half taken back: the windows may all still be there.
    if (connection_.broken() || !clients_.ewmhManagerRunning() || !manager_.settled()) return std::nullopt;
    const Decision read = clients_.freshRead();
    const std::optional<std::vector<ClientFacts>> managed = managedNow();
    if (!managed) return std::nullopt;
    return listOf(*managed, option, std::nullopt);
}

std::optional<InputMoment> X11WindowList::markMoment(std::uint32_t inputTime) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(momentsMutex_);
        id = ++lastMarked_;
    }
    connection_.atThisMoment([this, id] { keep(id); });
    return InputMoment{id, inputTime};
}

void X11WindowList::keep(std::uint64_t id) {
    // From the mirror's memory: the event thread cannot wait for a sync. Root's children
    // are read when the moment is, as the button's own moment was not to be had.
    Moment moment{id, 0, manager_.settled() ? managedNow() : std::nullopt, std::nullopt};
    std::lock_guard lock(momentsMutex_);
    moments_.push_back(std::move(moment));
    if (moments_.size() > keptMoments) moments_.pop_front();
    momentKept_.notify_all();
}

std::optional<std::vector<WindowInfo>> X11WindowList::copyWindowInfo(WindowListOption option, InputMoment moment) {
    std::optional<Moment> kept = buttonMoment(moment.inputTime);
    if (!kept) {
        std::unique_lock lock(momentsMutex_);
        const auto found = [&] {
            return std::find_if(moments_.begin(), moments_.end(), [&](const Moment& m) { return m.id == moment.id; });
        };
        // Kept in the order marked: a moment older than the oldest kept one is gone, and
        // one never marked never comes.
        const auto decided = [&] {
            return found() != moments_.end() || moment.id > lastMarked_ ||
                   (!moments_.empty() && moments_.front().id > moment.id);
        };
        momentKept_.wait_until(lock, std::chrono::steady_clock::now() + momentBound, decided);
        if (const auto at = found(); at != moments_.end()) kept = *at;
    }
    if (kept) return kept->managed ? listOf(*kept->managed, option, kept->stacking) : std::nullopt;
    // Without it (a stuck server, or a moment long gone) the mirror as it is now is the
    // nearest: a sync would wait as long again.
    const std::optional<std::vector<ClientFacts>> managed = manager_.settled() ? managedNow() : std::nullopt;
    return managed ? listOf(*managed, option, std::nullopt) : std::nullopt;
}

bool X11WindowList::awaitManager() {
    // The mirror knows what the manager lists: no round trip to find out at every drop.
    const X11ManagerFacts manager = clients_.manager();
    return !connection_.broken() && manager.running() &&
           connection_.awaitManager(std::chrono::steady_clock::now() + managerBound,
                                    manager.roundTrip(connection_.atoms()));
}

std::optional<Rect> X11WindowList::knownFrame(std::int64_t number) {
    if (number <= 0 || number > std::int64_t(UINT32_MAX)) return std::nullopt;
    return clients_.knownFrame(xcb_window_t(number));
}

std::optional<std::vector<ClientFacts>> X11WindowList::managedNow() {
    const auto stacking = clients_.stackingFrontFirst();
    if (!stacking) return std::nullopt;
    return clients_.facts(*stacking);
}

std::optional<std::vector<WindowInfo>> X11WindowList::listOf(const std::vector<ClientFacts>& managed,
                                                             WindowListOption option,
                                                             const std::optional<RootStacking>& stacking) {
    std::vector<WindowInfo> list;
    for (const ClientFacts& client : managed) {
        WindowInfo info;
        info.number = client.window;
        if (client.pid) info.ownerPid = *client.pid;
        info.layer = windowLayer(client);
        info.bounds = client.frame;
        info.alpha = client.opacity;
        info.onScreen = client.viewable && !client.hidden;
        info.fullScreen = client.fullscreen;
        if (option != WindowListOption::all && (!info.onScreen || client.type == ClientType::desktop)) continue;
        list.push_back(info);
    }
    if (option != WindowListOption::allLayers) return list;
    if (stacking) return withUnmanaged(std::move(list), *stacking);
    const std::optional<RootStacking> now = readRootStacking();
    if (!now) return std::nullopt;
    return withUnmanaged(std::move(list), *now);
}

std::optional<X11WindowList::RootStacking> X11WindowList::readRootStacking(
    const std::unordered_set<xcb_window_t>* mapped) {
    const std::optional<std::vector<TopLevelWindow>> children =
        readTopLevelWindows(connection_.raw(), connection_.root());
    if (!children) return std::nullopt;
    // Top first; a child stays without a request when it is no shown unmanaged window.
    std::deque<std::optional<UnmanagedRequest>> requests;
    for (auto child = children->rbegin(); child != children->rend(); ++child) {
        std::optional<UnmanagedRequest>& request = requests.emplace_back();
        const bool shown = mapped ? mapped->contains(child->window) : child->exists && child->viewable;
        if (child->exists && child->overrideRedirect && shown && child->inputOutput) {
            request.emplace(connection_, child->window);
        }
    }
    RootStacking stacking;
    stacking.reserve(children->size());
    for (std::size_t at = 0; at < requests.size(); ++at) {
        const xcb_window_t window = (*children)[children->size() - 1 - at].window;
        std::optional<UnmanagedRequest>& request = requests[at];
        if (!request) {
            stacking.push_back({window, std::nullopt});
        } else if (std::optional<WindowInfo> info = request->get(connection_)) {
            stacking.push_back({window, std::move(info)});
        }
    }
    return stacking;
}

std::vector<WindowInfo> X11WindowList::withUnmanaged(std::vector<WindowInfo> managed, const RootStacking& stacking) {
    std::unordered_map<xcb_window_t, std::size_t> managedAt;  // frame → index in `managed`
    for (std::size_t i = 0; i < managed.size(); ++i) {
        if (const auto frame = clients_.lookUpFrame(xcb_window_t(*managed[i].number)).get()) {
            managedAt.emplace(*frame, i);
        }
    }
    std::vector<std::vector<WindowInfo>> inFrontOf(managed.size() + 1);  // the last: below every frame
    std::vector<WindowInfo> waiting;
    for (const RootChild& child : stacking) {
        if (child.unmanaged) {
            waiting.push_back(*child.unmanaged);
        } else if (const auto found = managedAt.find(child.window); found != managedAt.end()) {
            auto& front = inFrontOf[found->second];
            front.insert(front.end(), waiting.begin(), waiting.end());
            waiting.clear();
        }
    }
    inFrontOf.back() = std::move(waiting);

    std::vector<WindowInfo> list;
    for (std::size_t i = 0; i < managed.size(); ++i) {
        list.insert(list.end(), inFrontOf[i].begin(), inFrontOf[i].end());
        list.push_back(std::move(managed[i]));
    }
    list.insert(list.end(), inFrontOf.back().begin(), inFrontOf.back().end());
    return list;
}

std::optional<WindowManagerFacts> X11WindowList::windowManager() {
    const X11ManagerFacts manager = clients_.manager();
    if (!manager.running()) return std::nullopt;
    return manager.facts(connection_.atoms());
}

}  // namespace pivora

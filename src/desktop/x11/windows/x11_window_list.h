// The window list from the window manager's stacking order (EWMH _NET_CLIENT_LIST_STACKING),
// and, for a hit test, root's own stacking order, which also holds the windows no window
// manager manages. While the manager changes hands, none runs or the connection is broken,
// there is no list to give.
//
// A moment is kept on the event thread once the note markMoment() sends comes back: the
// managed windows as the mirror has them when every earlier event is applied, that is, as
// they were when the note reached the server. The event thread also keeps one at each raw
// button press and release (XInput 2), in the events' order, with root's children mapped
// then and the unmanaged windows' facts read at once (a menu the click closes may be gone by
// the time the moment is read): a press that the caller marks late still finds the desktop
// of its instant.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "desktop/window_list.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/manager/x11_manager_watch.h"
#include "desktop/x11/windows/x11_clients.h"

namespace pivora {

class X11WindowList final : public WindowList {
public:
    // Adds its event handler to `connection`; construct before the events start.
    X11WindowList(X11Connection& connection, X11Clients& clients, const X11ManagerWatch& manager);

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override;
    std::optional<InputMoment> markMoment(std::uint32_t inputTime) override;
    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option, InputMoment moment) override;
    // The mirror's frame, without a sync.
    std::optional<Rect> knownFrame(std::int64_t number) override;
    bool awaitManager() override;
    std::optional<WindowManagerFacts> windowManager() override;

private:
    // One of root's children, top first: an unmanaged window's facts, or another child (a
    // frame) by its number alone.
    struct RootChild {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::optional<WindowInfo> unmanaged;
    };
    using RootStacking = std::vector<RootChild>;
    struct Moment {
        std::uint64_t id = 0;                             // a note's; 0 for a button's own
        std::uint32_t inputTime = 0;                      // a button's own: the event's server time
        std::optional<std::vector<ClientFacts>> managed;  // nothing: no settled manager then
        std::optional<RootStacking> stacking;             // nothing: root's children read when asked
    };

    // The managed windows front first, as the mirror has them now.
    std::optional<std::vector<ClientFacts>> managedNow();
    // `stacking`: root's children at a moment; none: as they are now.
    std::optional<std::vector<WindowInfo>> listOf(const std::vector<ClientFacts>& managed, WindowListOption option,
                                                  const std::optional<RootStacking>& stacking);
    // Root's children now, with the facts of its override-redirect windows that are mapped,
    // or that were when `mapped` (root's children mapped at a moment) was taken; nothing when
    // they cannot be read. Any thread.
    std::optional<RootStacking> readRootStacking(const std::unordered_set<xcb_window_t>* mapped = nullptr);
    // `managed` (front first) with the unmanaged windows of `stacking` put in front of the
    // managed window whose frame lies next below each.
    std::vector<WindowInfo> withUnmanaged(std::vector<WindowInfo> managed, const RootStacking& stacking);
    // On the event thread, at the button event of `inputTime`: the desktop of that instant.
    Moment capture(std::uint32_t inputTime);
    void keep(std::uint64_t id);
    void onEvent(const xcb_generic_event_t& event);
    // The moment the event thread kept at the button event of `inputTime`, waiting for it
    // while it is on its way; nothing when none was kept.
    std::optional<Moment> buttonMoment(std::uint32_t inputTime);

    X11Connection& connection_;
    X11Clients& clients_;
    const X11ManagerWatch& manager_;

    std::mutex momentsMutex_;  // guards the members below
    std::condition_variable momentKept_;
    std::uint64_t lastMarked_ = 0;
    std::deque<Moment> moments_;        // the latest few, oldest first
    std::uint8_t xinputOpcode_ = 0;     // 0: button events are not watched
    std::deque<Moment> buttonMoments_;  // the latest few, oldest first
};

}  // namespace pivora

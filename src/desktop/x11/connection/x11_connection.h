// The backend's X connections: the atom table, a window of our own, and the event thread
// that reads every event and wakes whoever waits for an effect of the window manager.
//
// Requests and their replies go over one connection, events come in over another. While a
// thread waits inside xcb for events, any other thread's reply on that connection is read
// by it and handed over: a round trip then costs ~60 us instead of ~8 us on Xvfb.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "desktop/clock.h"
#include "desktop/x11/connection/x11_atoms.h"

namespace pivora {

// How a round trip through the manager goes (X11Connection::awaitManager).
enum class ManagerRoundTrip { frameExtents, configure };

class X11Connection {
public:
    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    // Connects to `displayName` ($DISPLAY when empty). nullptr and the reason on failure.
    static std::unique_ptr<X11Connection> open(const std::string& displayName, std::string& error);

    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection();

    // For requests and their replies, from any thread. It selects no events: whatever is
    // sent on it either has a reply or is checked, so nothing piles up in its event queue.
    xcb_connection_t* raw() const { return requests_; }
    // The event thread's connection, for requests whose effect belongs to the client that
    // reads the events: grabs, event selections, XKB per-client flags.
    xcb_connection_t* eventsRaw() const { return events_; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    const X11Atoms& atoms() const { return atoms_; }
    bool broken() const { return xcb_connection_has_error(requests_) != 0 || xcb_connection_has_error(events_) != 0; }

    // Handlers run on the event thread, for every event, in the order added. Add them all
    // before startEvents(); they must not wait for events themselves.
    void addEventHandler(EventHandler handler);
    void startEvents();
    void stopEvents();

    // Blocks until `done()` holds, testing it now and again after each event, or until the
    // deadline passes or the connection breaks. Returns whether `done()` held.
    bool waitFor(SteadyTime deadline, const std::function<bool()>& done);

    // How many ConfigureNotify events for `window` (a frame, seen through SubstructureNotify
    // on root, or a watched client) have arrived so far.
    std::uint64_t configureCount(xcb_window_t window);
    // Whether a synthetic ConfigureNotify of the watched client `window` has come that the
    // server generated after it carried out the event connection's request `sequence`: its
    // window manager's answer to that request or a later one, also to one it clamped or
    // refused without moving the window (ICCCM 4.1.5). The news of an earlier move, which
    // may come after the move itself, is not.
    bool syntheticConfigureSince(xcb_window_t window, std::uint32_t sequence);

    // How many PropertyNotify events for `atom` on root have arrived so far.
    std::uint64_t rootPropertyCount(xcb_atom_t atom);
    // A round trip through the window manager: EWMH _NET_REQUEST_FRAME_EXTENTS for our own
    // window, which is never mapped, and the manager's _NET_FRAME_EXTENTS on it (managers
    // answer it for windows they do not manage), asked only of a manager that lists it; else
    // (KWin) a ConfigureRequest for a window of ours that is never mapped, which the manager
    // is redirected and carries out. Once it returns true the handlers have seen every effect
    // of what the manager had been sent before. False when it did not answer by the deadline.
    bool awaitManager(SteadyTime deadline, ManagerRoundTrip road);

    // A current server time: ICCCM 2.1, a zero-length append to a property of our own
    // window and the time of its PropertyNotify. XCB_CURRENT_TIME when none came in time.
    // Once it returns a time, the handlers have seen every event generated before it.
    xcb_timestamp_t serverTime(SteadyTime deadline) { return awaitTimestamp(askTimestamp(), deadline); }
    // The same in two halves, for a thread that asks and another that waits: the ticket
    // of the append sent, and the wait for its notify.
    std::uint64_t askTimestamp();
    xcb_timestamp_t awaitTimestamp(std::uint64_t ticket, SteadyTime deadline);
    // The last ticket handed out: a later ticket was asked after this moment.
    std::uint64_t lastTicket();
    // The last ticket whose notify the handlers have seen; waiting for it returns at once.
    std::uint64_t answeredTicket();
    // Whether the calling thread is the event thread (a handler is running on it).
    bool onEventThread() const { return eventThreadID_.load() == std::this_thread::get_id(); }
    // Any thread, at once: runs `then` on the event thread as soon as the handlers have seen
    // every event generated before this call, that is, while what they keep shows the
    // desktop of this instant. `then` must not wait for events; it never runs once the
    // events have stopped.
    void atThisMoment(std::function<void()> then);

    // An EWMH client message about `window`, sent to root with SubstructureNotify |
    // SubstructureRedirect. False when the request failed.
    bool sendToRoot(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data);

    // sendToRoot on the event connection, where the events that answer it come in: the
    // request's sequence number there, for syntheticConfigureSince(). Nothing when it failed.
    std::optional<std::uint32_t> sendToRootInOrder(xcb_window_t window, xcb_atom_t type,
                                                   const std::array<std::uint32_t, 5>& data);

    // ICCCM 4.1.5: a synthetic ConfigureRequest to root, the way to restack a client relative
    // to another top-level client, which the frames keep from being its sibling, or with
    // XCB_WINDOW_NONE to the top or bottom of its layer. False when the request failed.
    bool requestRestack(xcb_window_t window, xcb_window_t sibling, std::uint8_t stackMode);

    // Selects StructureNotify and PropertyChange on a client window, so that its unmap,
    // destruction and WM_STATE changes reach the handlers. False when the window is gone.
    // Once it returns the selection is in force for every later request.
    bool watchWindow(xcb_window_t window);

private:
    X11Connection(xcb_connection_t* requests, xcb_connection_t* events, xcb_window_t root, int screenNumber,
                  const X11Atoms& atoms, xcb_window_t own, xcb_window_t probe);
    void runEvents();
    // What atThisMoment() left for the event, if anything.
    std::function<void()> account(const xcb_generic_event_t& event);
    // Sends a 32-byte event to root with SubstructureNotify | SubstructureRedirect, checked.
    bool sendEventToRoot(const void* event);
    // Sends the append of a timestamp request; the caller holds mutex_. Its ticket.
    std::uint64_t sendTimestampRequest();

    xcb_connection_t* requests_;
    xcb_connection_t* events_;  // the event thread's; selections and our own window live here
    const xcb_window_t root_;
    const int screenNumber_;
    const X11Atoms atoms_;
    const xcb_window_t ownWindow_;
    const xcb_window_t probeWindow_;  // configured through the manager by awaitManager
    std::uint32_t probeWidth_ = 1;

    std::vector<EventHandler> handlers_;
    std::thread eventThread_;
    std::atomic<std::thread::id> eventThreadID_;  // set by the thread itself, read from any

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool eventsEnded_ = false;
    std::unordered_map<xcb_window_t, std::uint64_t> configureCounts_;
    std::unordered_map<xcb_window_t, std::uint32_t> syntheticConfigures_;  // the last one's full sequence
    std::unordered_map<xcb_atom_t, std::uint64_t> rootPropertyCounts_;
    std::uint64_t managerAnswers_ = 0;  // _NET_FRAME_EXTENTS notifies on our own window
    std::uint64_t timestampsAsked_ = 0;
    std::atomic<std::uint64_t> timestampsSeen_ = 0;                         // written under mutex_, read also without
    std::unordered_map<std::uint64_t, std::function<void()>> atTimestamp_;  // by ticket
    // Of our own notifies and of the key events (a shortcut's press): the latest server time
    // the handlers have seen.
    xcb_timestamp_t lastTimestamp_ = XCB_CURRENT_TIME;
};

}  // namespace pivora

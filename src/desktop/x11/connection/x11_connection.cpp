// Connecting, the event thread, and waiting for the window manager's effects.
#include "desktop/x11/connection/x11_connection.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// A sync's answer takes a round trip and a turn of the event thread; a waiter that slept would
// add its own wake-up to that, so it first waits this long awake.
constexpr auto awakeWait = std::chrono::microseconds(300);

// A client message to root, as EWMH's requests to the window manager are.
xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type,
                                         const std::array<std::uint32_t, 5>& data) {
    // Every event is 32 bytes on the wire and xcb copies 32: start from zeroes.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    // The five words fill the 20 data bytes that a format 32 message carries.
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    return message;
}

}  // namespace

// Opens two connections, one for requests and one for events, so that replies and the event stream
// do not share a socket. Until the last line both belong to this function and each failure goes
// through `fail`, which closes them and sets `error`; after that the object owns them. xcb_connect
// returns an object even when it fails, and that too has to be disconnected.
std::unique_ptr<X11Connection> X11Connection::open(const std::string& displayName, std::string& error) {
    int screenNumber = 0;
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    xcb_connection_t* requests = xcb_connect(name, &screenNumber);
    xcb_connection_t* events = xcb_connect(name, nullptr);
    const auto fail = [&](std::string reason) {
        xcb_disconnect(requests);
        xcb_disconnect(events);
        error = std::move(reason);
        return nullptr;
    };
    if (xcb_connection_has_error(requests) || xcb_connection_has_error(events)) {
        return fail("cannot connect to the X display " + (displayName.empty() ? std::string("$DISPLAY") : displayName));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(requests));
    // xcb has no lookup by number, so the list is walked: for display ":0.1" the number is 1 and
    // one step is taken. `rem` reaches 0 when the list is too short.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return fail("the X display has no screen " + std::to_string(screenNumber));
    const xcb_window_t root = screens.data->root;
    // Atoms belong to the server, not to a connection, so those interned here are valid on
    // `events` too.
    const std::optional<X11Atoms> atoms = X11Atoms::intern(requests);
    if (!atoms) return fail("cannot intern the X atoms");

    // Frames come and go as children of root: SubstructureNotify shows their configure and
    // destroy events; PropertyChange shows _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST.
    // StructureNotify shows root's own ConfigureNotify, the server's only word of a RandR
    // monitor set or deleted by a client.
    const std::uint32_t rootMask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected on `events` because the server delivers events to the connection that asked for
    // them.
    const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(events, root, XCB_CW_EVENT_MASK, &rootMask);
    // Our own window: never mapped; receives the PropertyNotify of server-time requests
    // and the wake-up at shutdown.
    const xcb_window_t own = xcb_generate_id(events);
    // The values must stand in the order of their mask bits: override-redirect first, then the
    // event mask.
    const std::uint32_t ownValues[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    const xcb_void_cookie_t created =
        xcb_create_window_checked(events, 0, own, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                                  XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, ownValues);
    // And one the manager is asked to configure: never mapped either, but not
    // override-redirect, so its ConfigureRequest goes through the manager.
    const xcb_window_t probe = xcb_generate_id(events);
    const xcb_void_cookie_t probed = xcb_create_window_checked(
        events, 0, probe, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // All three requests are already on their way when the first check waits, so the checks share
    // about one round trip.
    Reply<xcb_generic_error_t> selectError(xcb_request_check(events, selected));
    Reply<xcb_generic_error_t> createError(xcb_request_check(events, created));
    Reply<xcb_generic_error_t> probeError(xcb_request_check(events, probed));
    if (selectError || createError || probeError) return fail("cannot watch the X root window");
    return std::unique_ptr<X11Connection>(new X11Connection(requests, events, root, screenNumber, *atoms, own, probe));
}

X11Connection::X11Connection(xcb_connection_t* requests, xcb_connection_t* events, xcb_window_t root, int screenNumber,
                             const X11Atoms& atoms, xcb_window_t own, xcb_window_t probe)
    : requests_(requests),
      events_(events),
      root_(root),
      screenNumber_(screenNumber),
      atoms_(atoms),
      ownWindow_(own),
      probeWindow_(probe) {}

X11Connection::~X11Connection() {
    // The event thread uses events_, so it has to be joined before that connection is freed.
    stopEvents();
    xcb_disconnect(requests_);
    xcb_disconnect(events_);
}

// The event thread walks this list without a lock, so handlers have to be added before
// startEvents.
void X11Connection::addEventHandler(EventHandler handler) { handlers_.push_back(std::move(handler)); }

void X11Connection::startEvents() {
    if (!eventThread_.joinable()) eventThread_ = std::thread([this] { runEvents(); });
}

// Must not be called from a handler: that runs on the event thread, which would then join itself.
// When the connection has already broken, the thread ends without the message and the join just
// collects it.
void X11Connection::stopEvents() {
    if (!eventThread_.joinable()) return;
    // A ClientMessage with an empty event mask goes to the window's creator: us.
    xcb_client_message_event_t wake;
    std::memset(&wake, 0, sizeof wake);
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = ownWindow_;
    wake.type = atoms_.pivoraWake;
    xcb_send_event(events_, 0, ownWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
    xcb_flush(events_);
    eventThread_.join();
}

void X11Connection::runEvents() {
    pthread_setname_np(pthread_self(), "PivoraPoC.x11");
    eventThreadID_ = std::this_thread::get_id();
    while (true) {
        Reply<xcb_generic_event_t> event(xcb_wait_for_event(events_));
        if (!event) break;  // the connection broke
        // The top bit marks events sent with SendEvent; they mean the same.
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            // Leaves before the handlers run, so they do not see the wake-up.
            if (message.window == ownWindow_ && message.type == atoms_.pivoraWake) break;
        }
        // Handlers come before the accounting: once a waiter is woken by an event, the handlers
        // have already dealt with it.
        for (const EventHandler& handler : handlers_) handler(*event);
        // Runs after account has released mutex_, so the function may itself call methods that
        // take the lock.
        if (const std::function<void()> then = account(*event)) then();
    }
    // Reached by both ways out of the loop. Without it, waiters would sleep until their deadlines
    // for events that can no longer come.
    std::lock_guard lock(mutex_);
    eventsEnded_ = true;
    changed_.notify_all();
}

// Updates, under the lock, the counts that waiters compare, and hands back the function due at
// this event, if there is one, for the caller to run.
std::function<void()> X11Connection::account(const xcb_generic_event_t& event) {
    std::function<void()> then;
    std::lock_guard lock(mutex_);
    switch (event.response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
            ++configureCounts_[window];
            // Keeps the number of the last request on events_ that the server had processed when
            // this event was sent, so that it can be compared with a request's own number.
            if ((event.response_type & 0x80) != 0) syntheticConfigures_[window] = event.full_sequence;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            // Window ids can be reused; a new window must not inherit the counts of the old one.
            configureCounts_.erase(window);
            syntheticConfigures_.erase(window);
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            // A sent event's time is whatever its sender wrote.
            if ((event.response_type & 0x80) == 0) {
                lastTimestamp_ = reinterpret_cast<const xcb_key_press_event_t&>(event).time;
            }
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == root_) ++rootPropertyCounts_[notify.atom];
            if (notify.window == ownWindow_ && notify.atom == atoms_.netFrameExtents) ++managerAnswers_;
            if (notify.window == ownWindow_ && notify.atom == atoms_.pivoraTimestamp) {
                // The notifies carry no ticket, so they are matched by counting: the third one
                // answers ticket 3 and releases the function stored under 3.
                ++timestampsSeen_;
                lastTimestamp_ = notify.time;
                if (const auto found = atTimestamp_.find(timestampsSeen_); found != atTimestamp_.end()) {
                    then = std::move(found->second);
                    atTimestamp_.erase(found);
                }
            }
            break;
        }
        default: break;
    }
    // Counts every event, also those without a case above, so that waitFor tests its condition
    // again after each.
    ++generation_;
    changed_.notify_all();
    return then;
}

// Tests `done` now and again after each event. The generation is read before the test: if it was
// 41 and an event arrives during the test, it is 42 by the time of the wait, which then returns at
// once instead of missing it. Not for the event thread, which would be waiting for events only it
// can read.
bool X11Connection::waitFor(SteadyTime deadline, const std::function<bool()>& done) {
    while (true) {
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        // Called without the lock, so the condition may use the locking getters. It is tested at
        // least once, even with a deadline already past.
        if (done()) return true;
        std::unique_lock lock(mutex_);
        const bool woke = changed_.wait_until(lock, deadline, [&] { return generation_ != seen || eventsEnded_; });
        if (!woke || generation_ == seen) return false;  // deadline, or no more events will come
    }
}

bool X11Connection::syntheticConfigureSince(xcb_window_t window, std::uint32_t sequence) {
    std::lock_guard lock(mutex_);
    const auto found = syntheticConfigures_.find(window);
    // Sequence numbers wrap: what lies less than half the range ahead is later.
    return found != syntheticConfigures_.end() && std::int32_t(found->second - sequence) >= 0;
}

std::uint64_t X11Connection::configureCount(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    const auto found = configureCounts_.find(window);
    // A window without a configure event so far and one already destroyed both give 0; callers
    // compare two readings rather than rely on the value.
    return found == configureCounts_.end() ? 0 : found->second;
}

std::uint64_t X11Connection::rootPropertyCount(xcb_atom_t atom) {
    std::lock_guard lock(mutex_);
    const auto found = rootPropertyCounts_.find(atom);
    return found == rootPropertyCounts_.end() ? 0 : found->second;
}

// Gives the manager something to answer and waits for the answer: either the frame extents it
// writes on our own window, or the configure of the probe window. In both cases the count is read
// before the request goes out, so a quick answer cannot slip by unnoticed.
bool X11Connection::awaitManager(SteadyTime deadline, ManagerRoundTrip road) {
    if (road == ManagerRoundTrip::frameExtents) {
        std::uint64_t before = 0;
        {
            std::lock_guard lock(mutex_);
            before = managerAnswers_;
        }
        if (!sendToRoot(ownWindow_, atoms_.netRequestFrameExtents, {0, 0, 0, 0, 0})) return false;
        return waitFor(deadline, [&] {
            std::lock_guard lock(mutex_);
            return managerAnswers_ != before;
        });
    }
    std::uint64_t before = 0;
    {
        std::lock_guard lock(mutex_);
        before = configureCounts_[probeWindow_];
        // Another width each time: a request that changes nothing may bring no notify.
        probeWidth_ = probeWidth_ == 1 ? 2 : 1;
        // Sent with the lock still held, so two threads cannot pick the same width and the
        // requests leave in the order the widths alternate.
        xcb_configure_window(events_, probeWindow_, XCB_CONFIG_WINDOW_WIDTH, &probeWidth_);
        xcb_flush(events_);
    }
    return waitFor(deadline, [&] { return configureCount(probeWindow_) != before; });
}

std::uint64_t X11Connection::askTimestamp() {
    std::lock_guard lock(mutex_);
    return sendTimestampRequest();
}

// Runs `then` on the event thread when the server's answer to this request arrives. The lock is
// held from sending to storing; otherwise the notify could be counted before the function is in
// the map, and it would never be found. If the event thread ends first, `then` does not run.
void X11Connection::atThisMoment(std::function<void()> then) {
    std::lock_guard lock(mutex_);
    atTimestamp_.emplace(sendTimestampRequest(), std::move(then));
}

std::uint64_t X11Connection::sendTimestampRequest() {
    // Sent under the lock, so the appends reach the server, and their notifies come back,
    // in the order of their tickets.
    xcb_change_property(events_, XCB_PROP_MODE_APPEND, ownWindow_, atoms_.pivoraTimestamp, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(events_);
    return ++timestampsAsked_;
}

std::uint64_t X11Connection::lastTicket() {
    std::lock_guard lock(mutex_);
    return timestampsAsked_;
}

// Reads the atomic without the lock, so polling it does not hold up the event thread.
std::uint64_t X11Connection::answeredTicket() { return timestampsSeen_.load(); }

// Waits until the ticket's notify has been counted, at first by yielding and then asleep.
// XCB_CURRENT_TIME means that no answer came.
xcb_timestamp_t X11Connection::awaitTimestamp(std::uint64_t ticket, SteadyTime deadline) {
    const auto awakeUntil = std::chrono::steady_clock::now() + awakeWait;
    while (timestampsSeen_.load() < ticket && std::chrono::steady_clock::now() < awakeUntil) {
        std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    // The wait also succeeds when events have ended, hence the second look at the count.
    if (!changed_.wait_until(lock, deadline, [&] { return timestampsSeen_ >= ticket || eventsEnded_; }) ||
        timestampsSeen_ < ticket) {
        return XCB_CURRENT_TIME;
    }
    // The newest time seen, which may be later than the ticket's own if a key event or another
    // notify has come since.
    return lastTimestamp_;
}

bool X11Connection::sendToRoot(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
    const xcb_client_message_event_t message = clientMessage(window, type, data);
    return sendEventToRoot(&message);
}

// Uses events_, not requests_, because the returned number is meant for comparison with those that
// account records from the same connection. With 120 returned, syntheticConfigureSince accepts an
// event at 120 or later and refuses 119.
std::optional<std::uint32_t> X11Connection::sendToRootInOrder(xcb_window_t window, xcb_atom_t type,
                                                              const std::array<std::uint32_t, 5>& data) {
    const xcb_client_message_event_t message = clientMessage(window, type, data);
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        events_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    Reply<xcb_generic_error_t> error(xcb_request_check(events_, sent));
    if (error) return std::nullopt;
    return sent.sequence;
}

bool X11Connection::requestRestack(xcb_window_t window, xcb_window_t sibling, std::uint8_t stackMode) {
    // Its struct is 28 bytes; xcb sends 32 from where it starts.
    union {
        xcb_configure_request_event_t request;
        char wire[32];
    } event;
    std::memset(&event, 0, sizeof event);
    xcb_configure_request_event_t& request = event.request;
    request.response_type = XCB_CONFIGURE_REQUEST;
    request.stack_mode = stackMode;
    request.parent = root_;
    request.window = window;
    request.sibling = sibling;
    request.value_mask = XCB_CONFIG_WINDOW_STACK_MODE;
    // The mask tells the manager which fields count. Position and size stay zero and unmarked, so
    // they ask for nothing, and a sibling is marked only when there is one.
    if (sibling != XCB_WINDOW_NONE) request.value_mask |= XCB_CONFIG_WINDOW_SIBLING;
    return sendEventToRoot(event.wire);
}

// `event` must point to 32 readable bytes. The check waits for the server, so true means that it
// accepted the event, not that the manager has acted on it.
bool X11Connection::sendEventToRoot(const void* event) {
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        requests_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        static_cast<const char*>(event));
    Reply<xcb_generic_error_t> error(xcb_request_check(requests_, sent));
    return !error;
}

bool X11Connection::watchWindow(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Event masks are kept per client, so this leaves other clients' selections alone but replaces
    // whatever events_ had selected on the window. A window that is already gone gives an error,
    // and so false.
    const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(events_, window, XCB_CW_EVENT_MASK, &mask);
    Reply<xcb_generic_error_t> error(xcb_request_check(events_, selected));
    return !error;
}

}  // namespace pivora

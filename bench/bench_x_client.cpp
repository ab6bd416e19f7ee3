// The benchmarks' X connection.
#include "bench_x_client.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

namespace pivora {
namespace {

// X keycodes (evdev + 8) of the default keymap.
constexpr xcb_keycode_t controlKey = 37;
constexpr xcb_keycode_t altKey = 64;
// A passive key grab matches the modifier state exactly, so a press made with Num Lock on does not
// trigger a grab on this mask.
constexpr std::uint16_t controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

}  // namespace

EventMatch configured(xcb_window_t window) {
    return [window](const xcb_generic_event_t& event) {
        // The top bit only marks events that a client sent with SendEvent; with it masked off,
        // those match too.
        return (event.response_type & 0x7F) == XCB_CONFIGURE_NOTIFY &&
               reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == window;
    };
}

EventMatch pressed(xcb_keycode_t key) {
    return [key](const xcb_generic_event_t& event) {
        return (event.response_type & 0x7F) == XCB_KEY_PRESS &&
               reinterpret_cast<const xcb_key_press_event_t&>(event).detail == key;
    };
}

BenchXClient::BenchXClient() : connection_(xcb_connect(nullptr, nullptr)) {
    // xcb_connect returns an object even when it fails. Leaving here keeps both atoms at none, so
    // ok() stays false, and the destructor still disconnects.
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Interned up front, so that no measured round pays for it.
    activeWindow_ = atom("_NET_ACTIVE_WINDOW");
    restack_ = atom("_NET_RESTACK_WINDOW");
}

BenchXClient::~BenchXClient() { xcb_disconnect(connection_); }

bool BenchXClient::ok() const {
    return !xcb_connection_has_error(connection_) && activeWindow_ != XCB_ATOM_NONE && restack_ != XCB_ATOM_NONE;
}

bool BenchXClient::hasXTest() const {
    // xcb caches this reply and owns it, so it must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_test_id);
    return extension && extension->present;
}

void BenchXClient::watchFrames() {
    // This mask reports root's direct children only, so configured() has to be given the window
    // from frameOf(), not a client nested inside a frame.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

std::optional<xcb_window_t> BenchXClient::frameOf(xcb_window_t window) {
    // Climbs one parent per pass. For a client directly inside a frame, the first pass moves to
    // the frame and the second finds root above it and returns the frame; an unframed window
    // returns itself. A window that vanishes meanwhile gives no reply and ends the climb.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree) return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root_) return window;
        window = parent;
    }
    return std::nullopt;
}

xcb_window_t BenchXClient::activeWindow() {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    // One window id is 4 bytes; a missing property or one of another type has length 0 and leaves
    // the result at none.
    if (reply && xcb_get_property_value_length(reply) == 4) {
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return window;
}

bool BenchXClient::grabControlAlt(xcb_keycode_t key) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection_, 0, root_, controlAlt, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Waits for the server's answer, so the grab is in place on return.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
}

void BenchXClient::holdControlAlt(bool down) {
    const std::uint8_t type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    // Released in the reverse order of pressing, so Control encloses Alt.
    fakeKey(type, down ? controlKey : altKey);
    fakeKey(type, down ? altKey : controlKey);
    xcb_flush(connection_);
}

void BenchXClient::tap(xcb_keycode_t key) {
    fakeKey(XCB_KEY_PRESS, key);
    fakeKey(XCB_KEY_RELEASE, key);
    xcb_flush(connection_);
}

void BenchXClient::moveTo(int x, int y) {
    // Detail 0 makes the coordinates absolute; they must fit in 16 bits.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_flush(connection_);
}

void BenchXClient::click(std::uint8_t button) {
    // fakeKey passes type and detail through unchanged, so it serves buttons as well.
    fakeKey(XCB_BUTTON_PRESS, button);
    fakeKey(XCB_BUTTON_RELEASE, button);
    xcb_flush(connection_);
}

void BenchXClient::restack(xcb_window_t client) {
    sendToRoot(client, restack_, {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE});
}

void BenchXClient::activate(xcb_window_t client) {
    sendToRoot(client, activeWindow_, {2, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
}

void BenchXClient::sendToRoot(xcb_window_t client, xcb_atom_t type, const std::array<std::uint32_t, 3>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = client;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // After watchFrames() this client also selects one of these masks on root, so it receives a
    // copy of its own message.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void BenchXClient::roundTrip() {
    // Replies come in request order, so this one proves the server is done with the earlier
    // requests, not that the window manager has reacted.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void BenchXClient::drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
}

std::optional<BenchClock::time_point> BenchXClient::next(const EventMatch& matches) {
    // Fixed once, so a stream of unrelated events cannot extend the wait.
    const auto deadline = BenchClock::now() + benchEffectDeadline;
    for (;;) {
        // xcb may already have read events off the socket while waiting for a reply, so its queue
        // is emptied before poll() sleeps. Events that don't match are dropped and cannot be
        // awaited later.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool hit = matches(*event);
            std::free(event);
            if (hit) return BenchClock::now();
        }
        // Rounds down: with 0.7 ms left this is 0 and the wait ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BenchClock::now());
        if (left.count() <= 0 || !ok()) return std::nullopt;
        // The result is not needed: after data, a timeout or a signal, the loop checks the queue
        // and the deadline again.
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

void BenchXClient::fakeKey(std::uint8_t type, xcb_keycode_t key) {
    // Only queues the request; callers flush, so a press and its release leave together.
    xcb_test_fake_input(connection_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

xcb_atom_t BenchXClient::atom(std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace pivora

// The executable's definitions win over libxcb's exported ones, also for libxcb's own calls
// from its generated reply functions; each forwards to the library's.
#include "round_trip_counter.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace {

// The tally of one measurement. It grows only while `counting` is set and `sent` is not: two
// replies, an event sent and a third reply give 2.
struct Count {
    bool counting = false;
    bool sent = false;
    int roundTrips = 0;
};
// One tally per thread, so start(), the code measured and beforeFirstSentEvent() have to run on
// the same thread; calls on other threads leave it alone.
thread_local Count count;

void roundTrip() {
    if (count.counting && !count.sent) ++count.roundTrips;
}

void markSent() {
    if (count.counting) count.sent = true;
}

template <typename Function>
Function* next(const char* name) {
    // RTLD_NEXT searches the libraries after this executable. A plain lookup could find the
    // definition below and recurse without end.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace pivora::round_trips {

// Assigning a fresh Count also clears the total and the sent mark of an earlier measurement.
void start() { count = Count{.counting = true}; }

int beforeFirstSentEvent() {
    // Ends the measurement but keeps the total. If no event was sent, it covers everything since
    // start().
    count.counting = false;
    return count.roundTrips;
}

}  // namespace pivora::round_trips

extern "C" {

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    // Looked up at the first call and kept for later ones.
    static auto* const real = next<void*(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    // Counted per call, even if the reply has already arrived and nothing is waited for.
    roundTrip();
    return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e) {
    static auto* const real =
        next<void*(xcb_connection_t*, std::uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    roundTrip();
    return real(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    static auto* const real = next<xcb_generic_error_t*(xcb_connection_t*, xcb_void_cookie_t)>("xcb_request_check");
    // A void request has no reply of its own, so learning whether it failed can take a round trip.
    roundTrip();
    return real(c, cookie);
}

// An empty append is the event connection's way to learn the server's time: its
// PropertyNotify is waited for.
xcb_void_cookie_t xcb_change_property(xcb_connection_t* c, std::uint8_t mode, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint8_t format, std::uint32_t length, const void* data) {
    static auto* const real =
        next<xcb_void_cookie_t(xcb_connection_t*, std::uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t, std::uint8_t,
                               std::uint32_t, const void*)>("xcb_change_property");
    // Other property changes are one-way requests and pass uncounted.
    if (mode == XCB_PROP_MODE_APPEND && length == 0) roundTrip();
    return real(c, mode, window, property, type, format, length, data);
}

xcb_void_cookie_t xcb_send_event(xcb_connection_t* c, std::uint8_t propagate, xcb_window_t destination,
                                 std::uint32_t mask, const char* event) {
    static auto* const real =
        next<xcb_void_cookie_t(xcb_connection_t*, std::uint8_t, xcb_window_t, std::uint32_t, const char*)>(
            "xcb_send_event");
    // Marked when the event is queued, not when it is flushed to the server.
    markSent();
    return real(c, propagate, destination, mask, event);
}

xcb_void_cookie_t xcb_send_event_checked(xcb_connection_t* c, std::uint8_t propagate, xcb_window_t destination,
                                         std::uint32_t mask, const char* event) {
    static auto* const real =
        next<xcb_void_cookie_t(xcb_connection_t*, std::uint8_t, xcb_window_t, std::uint32_t, const char*)>(
            "xcb_send_event_checked");
    // Marked before the caller can check the cookie, so that xcb_request_check is no longer
    // counted.
    markSent();
    return real(c, propagate, destination, mask, event);
}

}  // extern "C"

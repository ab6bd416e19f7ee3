// Checked key grabs, all or nothing.
#include "desktop/x11/input/x11_key_grab.h"

#include <vector>

#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/x11_modifiers.h"

namespace pivora {

// Takes or gives up one key on root under each lock variant of its modifiers. grabKey collects the
// answers in the order the requests were sent and, if one variant failed, releases those it got.
// ungrabKey keeps no record of the grabs: it works the variants out again, so it needs the same
// KeyGrab they were made with.
HotKeyResult grabKey(xcb_connection_t* connection, xcb_window_t root, const KeyGrab& grab) {
    const std::vector<std::uint16_t> variants = lockVariants(grab.modifiers, grab.numLockMask);
    // All requests go out before the first answer is read.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t modifiers : variants) {
        cookies.push_back(xcb_grab_key_checked(connection, 0, root, modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    HotKeyResult result = HotKeyResult::registered;
    std::vector<std::uint16_t> held;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // cookies[i] answers for variants[i]. The loop goes on after a failure, because a later
        // variant may still have been granted and must then be released; only the first failure
        // picks the result.
        const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookies[i]));
        if (!error) {
            held.push_back(variants[i]);
        } else if (result == HotKeyResult::registered) {
            result = error->error_code == XCB_ACCESS  ? HotKeyResult::heldByAnotherClient
                     : error->error_code == XCB_VALUE ? HotKeyResult::keyNotInTable
                                                      : HotKeyResult::notAvailable;
        }
    }
    // A broken connection answers every check with "no error".
    if (xcb_connection_has_error(connection)) return HotKeyResult::notAvailable;
    if (result != HotKeyResult::registered) {
        for (const std::uint16_t modifiers : held) xcb_ungrab_key(connection, grab.keycode, root, modifiers);
        // The ungrabs wait in xcb's output buffer until something flushes it.
        xcb_flush(connection);
    }
    return result;
}

void ungrabKey(xcb_connection_t* connection, xcb_window_t root, const KeyGrab& grab) {
    for (const std::uint16_t modifiers : lockVariants(grab.modifiers, grab.numLockMask)) {
        xcb_ungrab_key(connection, grab.keycode, root, modifiers);
    }
    xcb_flush(connection);
}

}  // namespace pivora

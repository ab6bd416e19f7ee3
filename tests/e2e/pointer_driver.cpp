// XTEST input, synchronised by a round trip after each request.
#include "pointer_driver.h"

#include <xcb/xtest.h>

#include <chrono>
#include <thread>

#include "desktop/x11/x11_reply.h"

namespace pivora {

PointerDriver::PointerDriver() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

PointerDriver::~PointerDriver() {
    if (connection_) xcb_disconnect(connection_);
}

void PointerDriver::moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y, root_); }
// Detail 1 makes the motion relative.
void PointerDriver::moveBy(int dx, int dy) { fake(XCB_MOTION_NOTIFY, 1, dx, dy); }

void PointerDriver::dragBy(int dx, int dy, const std::vector<xcb_keycode_t>& keys,
                           const std::function<void()>& midway) {
    constexpr int steps = 25;
    for (const xcb_keycode_t key : keys) pressKey(key);
    press(1);
    for (int i = 0; i < steps; ++i) {
        moveBy(dx / steps, dy / steps);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of a hand, not a wait for an effect
        if (i == steps / 2 && midway) midway();
    }
    release(1);
    for (const xcb_keycode_t key : keys) releaseKey(key);
}
void PointerDriver::press(std::uint8_t button) { fake(XCB_BUTTON_PRESS, button); }
void PointerDriver::release(std::uint8_t button) { fake(XCB_BUTTON_RELEASE, button); }
void PointerDriver::pressKey(xcb_keycode_t key) { fake(XCB_KEY_PRESS, key); }
void PointerDriver::releaseKey(xcb_keycode_t key) { fake(XCB_KEY_RELEASE, key); }

bool PointerDriver::grabPointer() {
    const Reply<xcb_grab_pointer_reply_t> grabbed(xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    return grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
}

void PointerDriver::ungrabPointer() {
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void PointerDriver::click(std::uint8_t button) {
    press(button);
    release(button);
}

void PointerDriver::fake(std::uint8_t type, std::uint8_t detail, int x, int y, xcb_window_t root) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace pivora

// XTEST input, synchronised by a round trip after each request.
#include "pointer_driver.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// `map` padded to `length` with buttons that do their own.
std::vector<std::uint8_t> fullMap(const std::vector<std::uint8_t>& map, std::size_t length) {
    // The X server refuses a map whose length differs from the one it reports, so callers pass the
    // current length and the result always has exactly that many entries.
    std::vector<std::uint8_t> full(length);
    // Buttons count from 1 while the vector counts from 0: {3, 2, 1} at length 5 becomes {3, 2, 1,
    // 4, 5}. Entries of `map` beyond `length` are dropped.
    for (std::size_t i = 0; i < length; ++i) full[i] = i < map.size() ? map[i] : std::uint8_t(i + 1);
    return full;
}

// Finds the device by its type and name, as the id is given out by the server. Empty when the
// device query fails or nothing matches.
std::optional<std::uint8_t> xtestPointer(xcb_connection_t* connection) {
    // XInput 2 expects a client to announce its version before its other requests; the answer
    // itself is not looked at.
    const Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    const Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!devices) return std::nullopt;
    for (auto each = xcb_input_xi_query_device_infos_iterator(devices.get()); each.rem > 0;
         xcb_input_xi_device_info_next(&each)) {
        // The name in the reply carries no terminating zero, so its length has to bound it.
        const std::string_view name(xcb_input_xi_device_info_name(each.data),
                                    std::size_t(xcb_input_xi_device_info_name_length(each.data)));
        // The type matters as much as the name: the XTEST keyboard has the word in its name too.
        if (each.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && name.find("XTEST") != std::string_view::npos) {
            // Narrowed because the button mapping requests take an 8-bit device id.
            return std::uint8_t(each.data->deviceid);
        }
    }
    return std::nullopt;
}

}  // namespace

PointerDriver::PointerDriver() {
    connection_ = xcb_connect(nullptr, nullptr);
    // A failed connection leaves root_ at XCB_WINDOW_NONE; the constructor does not throw, so
    // callers ask connected() before driving anything.
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

PointerDriver::~PointerDriver() {
    // xcb_connect returns an object even on failure, and that one has to be released as well.
    if (connection_) xcb_disconnect(connection_);
}

// Detail 0 makes the motion absolute, with x and y measured from the origin of root_.
void PointerDriver::moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y, root_); }
// Detail 1 makes the motion relative.
void PointerDriver::moveBy(int dx, int dy) { fake(XCB_MOTION_NOTIFY, 1, dx, dy); }

void PointerDriver::warpTo(int x, int y) {
    // With no source window the warp is unconditional, and with the root as destination the
    // coordinates are absolute.
    xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void PointerDriver::dragBy(int dx, int dy, const std::vector<xcb_keycode_t>& keys,
                           const std::function<void()>& midway) {
    constexpr int steps = 25;
    for (const xcb_keycode_t key : keys) pressKey(key);
    press(1);
    for (int i = 0; i < steps; ++i) {
        // Integer division: 100 goes as 25 steps of 4, but 110 also travels only 100 and anything
        // below 25 stays put. Pass multiples of 25 for an exact distance.
        moveBy(dx / steps, dy / steps);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of a hand, not a wait for an effect
        // Runs once, after the 13th of the 25 steps, with the button and the keys still down.
        if (i == steps / 2 && midway) midway();
    }
    release(1);
    // Released after the button, so that the button release still carries the modifiers.
    for (const xcb_keycode_t key : keys) releaseKey(key);
}
void PointerDriver::flick(const std::vector<Step>& steps, const std::vector<xcb_keycode_t>& keys, bool withPress,
                          std::chrono::milliseconds gap, const std::function<void()>& beforeLastStep) {
    for (const xcb_keycode_t key : keys) pressKey(key);
    // Only queued: the press leaves with the flush after the first step. With a single step,
    // `beforeLastStep` therefore runs while the press may still be in the buffer.
    if (withPress) send(XCB_BUTTON_PRESS, 1);
    else press(1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(gap);
        const Step& step = steps[i];
        if (i + 1 == steps.size() && beforeLastStep) beforeLastStep();
        send(XCB_MOTION_NOTIFY, step.toPosition ? 0 : 1, step.dx, step.dy,
             step.toPosition ? root_ : xcb_window_t(XCB_WINDOW_NONE));
        // Without the flush the steps would gather in the output buffer and arrive together,
        // losing the gaps between them.
        xcb_flush(connection_);
    }
    // This round trip also covers the steps before it, since the server handles a connection's
    // requests in order.
    release(1);
    for (const xcb_keycode_t key : keys) releaseKey(key);
}

void PointerDriver::press(std::uint8_t button) { fake(XCB_BUTTON_PRESS, button); }
void PointerDriver::release(std::uint8_t button) { fake(XCB_BUTTON_RELEASE, button); }
void PointerDriver::pressKey(xcb_keycode_t key) { fake(XCB_KEY_PRESS, key); }
void PointerDriver::releaseKey(xcb_keycode_t key) { fake(XCB_KEY_RELEASE, key); }

bool PointerDriver::grabPointer() {
    // The asynchronous modes keep pointer and keyboard events flowing during the grab instead of
    // freezing them.
    const Reply<xcb_grab_pointer_reply_t> grabbed(xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    // A refusal, such as another client's grab, comes as a normal reply with another status, so
    // both are checked.
    return grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
}

void PointerDriver::ungrabPointer() {
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool PointerDriver::setButtonMap(const std::vector<std::uint8_t>& map) {
    const Reply<xcb_get_pointer_mapping_reply_t> current(
        xcb_get_pointer_mapping_reply(connection_, xcb_get_pointer_mapping(connection_), nullptr));
    if (!current) return false;
    const std::vector<std::uint8_t> full = fullMap(map, current->map_len);
    const Reply<xcb_set_pointer_mapping_reply_t> set(xcb_set_pointer_mapping_reply(
        connection_, xcb_set_pointer_mapping(connection_, std::uint8_t(full.size()), full.data()), nullptr));
    // The server answers busy, and changes nothing, while a button whose mapping would change is
    // held down.
    return set && set->status == XCB_MAPPING_STATUS_SUCCESS;
}

bool PointerDriver::setXtestButtonMap(const std::vector<std::uint8_t>& map) {
    const std::optional<std::uint8_t> device = xtestPointer(connection_);
    if (!device) return false;
    // The length comes from this device's own map, which may differ from that of the core pointer.
    const Reply<xcb_input_get_device_button_mapping_reply_t> current(xcb_input_get_device_button_mapping_reply(
        connection_, xcb_input_get_device_button_mapping(connection_, *device), nullptr));
    if (!current) return false;
    const std::vector<std::uint8_t> full = fullMap(map, current->map_size);
    const Reply<xcb_input_set_device_button_mapping_reply_t> set(xcb_input_set_device_button_mapping_reply(
        connection_, xcb_input_set_device_button_mapping(connection_, *device, std::uint8_t(full.size()), full.data()),
        nullptr));
    return set && set->status == XCB_MAPPING_STATUS_SUCCESS;
}

void PointerDriver::click(std::uint8_t button) {
    press(button);
    release(button);
}

void PointerDriver::fake(std::uint8_t type, std::uint8_t detail, int x, int y, xcb_window_t root) {
    send(type, detail, x, y, root);
    // The focus is of no interest: its reply can only come once the server has handled the input
    // request sent before it.
    const Reply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void PointerDriver::send(std::uint8_t type, std::uint8_t detail, int x, int y, xcb_window_t root) {
    // Only queues the request, so the caller has to flush or make a round trip. XCB_CURRENT_TIME
    // means no delay here, and coordinates are cut to 16 bits.
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
}

}  // namespace pivora

// XTEST input, the witness window, foreign grabs and mapping changes.
#include "keyboard_driver.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/xkb_include.h"

namespace pivora {
namespace {

template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply);
}

bool isModifierOrLock(xcb_keycode_t key) {
    using K = KeyboardDriver;
    return key == K::shiftKey || key == K::controlKey || key == K::altKey || key == K::superKey ||
           key == K::capsLockKey || key == K::numLockKey;
}

}  // namespace

KeyboardDriver::KeyboardDriver() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

KeyboardDriver::~KeyboardDriver() {
    if (connection_) xcb_disconnect(connection_);
}

bool KeyboardDriver::openWitness(std::chrono::steady_clock::time_point deadline) {
    witness_ = xcb_generate_id(connection_);
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, witness_, root_, 100, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "PIVORA_TEST_TIME";
    const auto atom =
        owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
    if (!atom) return false;
    timeProperty_ = atom->atom;
    xcb_map_window(connection_, witness_);
    xcb_flush(connection_);
    // The window manager focuses a new window once it manages it; ask for the focus as well
    // once the window is viewable, in case it does not.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto focus = owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        if (focus && focus->focus == witness_) return true;
        const auto attributes = owned(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, witness_), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, witness_, XCB_CURRENT_TIME);
        }
    }
    return false;
}

void KeyboardDriver::readEvents() {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        const auto event = owned(raw);
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == witness_ && notify->atom == timeProperty_) propertyTime_ = notify->time;
        }
        if (type != XCB_KEY_PRESS) continue;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        if (press->event == witness_ && !isModifierOrLock(press->detail)) witnessPresses_.push_back(press->detail);
    }
}

std::optional<xcb_keycode_t> KeyboardDriver::witnessPress() {
    readEvents();
    if (witnessPresses_.empty()) return std::nullopt;
    const xcb_keycode_t key = witnessPresses_.front();
    witnessPresses_.pop_front();
    return key;
}

std::optional<xcb_timestamp_t> KeyboardDriver::serverTime(std::chrono::steady_clock::time_point deadline) {
    readEvents();
    propertyTime_.reset();
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, witness_, timeProperty_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    while (true) {
        readEvents();
        if (propertyTime_) return propertyTime_;
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd descriptor{fileDescriptor(), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}

void KeyboardDriver::fakeKey(std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(connection_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

void KeyboardDriver::press(xcb_keycode_t key) { fakeKey(XCB_KEY_PRESS, key); }

void KeyboardDriver::release(xcb_keycode_t key) { fakeKey(XCB_KEY_RELEASE, key); }

void KeyboardDriver::type(xcb_keycode_t key, const std::vector<xcb_keycode_t>& modifiers) {
    for (const xcb_keycode_t modifier : modifiers) press(modifier);
    press(key);
    release(key);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) release(*modifier);
}

std::uint16_t KeyboardDriver::modifierState() {
    const auto pointer = owned(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    return pointer ? pointer->mask & 0xFF : 0;
}

bool KeyboardDriver::setLocks(bool caps, bool num, std::uint16_t numLockMask,
                              std::chrono::steady_clock::time_point deadline) {
    const auto wanted = std::uint16_t((caps ? XCB_MOD_MASK_LOCK : 0) | (num ? numLockMask : 0));
    const auto lockBits = std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask);
    const std::uint16_t now = modifierState() & lockBits;
    if ((now & XCB_MOD_MASK_LOCK) != (wanted & XCB_MOD_MASK_LOCK)) type(capsLockKey, {});
    if ((now & numLockMask) != (wanted & numLockMask)) type(numLockKey, {});
    while ((modifierState() & lockBits) != wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
}

bool KeyboardDriver::grab(xcb_keycode_t key, std::uint16_t modifiers) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection_, 0, root_, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    return !owned(xcb_request_check(connection_, cookie));
}

void KeyboardDriver::ungrab(xcb_keycode_t key, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, key, root_, modifiers);
    xcb_flush(connection_);
}

bool KeyboardDriver::moveNumLock(int fromRow, int toRow) {
    const auto mapping =
        owned(xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!mapping) return false;
    const int perRow = mapping->keycodes_per_modifier;
    const xcb_keycode_t* first = xcb_get_modifier_mapping_keycodes(mapping.get());
    std::vector<xcb_keycode_t> keycodes(first, first + 8 * perRow);
    const auto from = keycodes.begin() + fromRow * perRow;
    const auto to = keycodes.begin() + toRow * perRow;
    const auto numLock = std::find(from, from + perRow, numLockKey);
    const auto free = std::find(to, to + perRow, xcb_keycode_t{0});
    if (numLock == from + perRow || free == to + perRow) return false;
    *numLock = 0;
    *free = numLockKey;
    const auto status = owned(xcb_set_modifier_mapping_reply(
        connection_, xcb_set_modifier_mapping(connection_, std::uint8_t(perRow), keycodes.data()), nullptr));
    return status && status->status == XCB_MAPPING_STATUS_SUCCESS;
}

bool KeyboardDriver::setSymbols(xcb_keycode_t key, std::uint32_t lower, std::uint32_t upper) {
    const xcb_keysym_t symbols[] = {lower, upper};
    const xcb_void_cookie_t cookie = xcb_change_keyboard_mapping_checked(connection_, 1, key, 2, symbols);
    return !owned(xcb_request_check(connection_, cookie));
}

bool KeyboardDriver::lockGroup(std::uint8_t group) {
    const auto extension = owned(xcb_xkb_use_extension_reply(
        connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!extension || !extension->supported) return false;
    const xcb_void_cookie_t cookie =
        xcb_xkb_latch_lock_state_checked(connection_, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
    return !owned(xcb_request_check(connection_, cookie));
}

}  // namespace pivora

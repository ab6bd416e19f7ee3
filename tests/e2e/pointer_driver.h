// Another X client for the event tap tests: moves the pointer, presses buttons and keys with
// XTEST, each input reaching the server before the call returns.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace pivora {

class PointerDriver {
public:
    // X keycodes of the default keymap (evdev + 8).
    static constexpr xcb_keycode_t altKey = 64;
    static constexpr xcb_keycode_t controlKey = 37;
    static constexpr xcb_keycode_t superKey = 133;  // Super_L: Command
    static constexpr xcb_keycode_t shiftKey = 50;
    static constexpr xcb_keycode_t numLockKey = 77;
    static constexpr xcb_keycode_t escapeKey = 9;

    PointerDriver();
    PointerDriver(const PointerDriver&) = delete;
    PointerDriver& operator=(const PointerDriver&) = delete;
    ~PointerDriver();

    bool connected() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }

    // Absolute and relative moves; both bring raw motion (a warp would not).
    void moveTo(int x, int y);
    void moveBy(int dx, int dy);
    // Puts the pointer there as XWarpPointer does (xdotool, a keyboard pointer tool, a window
    // manager): no raw motion.
    void warpTo(int x, int y);
    void press(std::uint8_t button);
    void release(std::uint8_t button);
    // A press and its release: one wheel step for buttons 4 to 7.
    void click(std::uint8_t button);
    void pressKey(xcb_keycode_t key);
    void releaseKey(xcb_keycode_t key);
    // Presses button 1 with `keys` held, moves by (dx, dy) in small relative steps with gaps
    // between them, as a hand does, and releases. `midway` runs halfway.
    void dragBy(int dx, int dy, const std::vector<xcb_keycode_t>& keys, const std::function<void()>& midway = {});
    // A quick drag, as a flick of the hand makes it: button 1 pressed with `keys` held and
    // moved by each of `steps` in turn, `gap` apart, released right behind the last step.
    // `withPress`: the first step goes out together with the press, nothing waited for in
    // between; otherwise the press has reached the server before it.
    struct Step {
        int dx = 0, dy = 0;
        bool toPosition = false;  // a move to (dx, dy), as a tablet or a remote desktop sends it
    };
    // `beforeLastStep` runs right before the last step goes out.
    void flick(const std::vector<Step>& steps, const std::vector<xcb_keycode_t>& keys, bool withPress,
               std::chrono::milliseconds gap = std::chrono::milliseconds(10),
               const std::function<void()>& beforeLastStep = {});
    // An active pointer grab of this client, as an open menu holds one; false when refused.
    bool grabPointer();
    void ungrabPointer();
    // The core button map, as `xmodmap -e 'pointer = ...'` sets it: button i + 1 does what
    // map[i] says, the buttons past the list do their own. False when the server refused.
    bool setButtonMap(const std::vector<std::uint8_t>& map);
    // Likewise the map of the XTEST pointer alone, as a desktop's left-handed setting sets a
    // mouse's own map.
    bool setXtestButtonMap(const std::vector<std::uint8_t>& map);

private:
    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0, xcb_window_t root = XCB_WINDOW_NONE);
    // The same without waiting for the server.
    void send(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0, xcb_window_t root = XCB_WINDOW_NONE);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace pivora

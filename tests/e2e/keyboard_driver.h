// Another X client for the shortcut tests: it types with XTEST, owns a focused window that
// shows which presses no grab took, grabs keys itself, and changes the keyboard mapping.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pivora {

class KeyboardDriver {
public:
    // X keycodes of the default keymap (evdev + 8).
    static constexpr xcb_keycode_t shiftKey = 50;
    static constexpr xcb_keycode_t controlKey = 37;
    static constexpr xcb_keycode_t altKey = 64;
    static constexpr xcb_keycode_t superKey = 133;
    static constexpr xcb_keycode_t capsLockKey = 66;
    static constexpr xcb_keycode_t numLockKey = 77;

    KeyboardDriver();
    KeyboardDriver(const KeyboardDriver&) = delete;
    KeyboardDriver& operator=(const KeyboardDriver&) = delete;
    ~KeyboardDriver();

    bool connected() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

    // Maps the witness window and waits, until `deadline`, for it to have the focus.
    bool openWitness(std::chrono::steady_clock::time_point deadline);
    // The next press of a key that is no modifier or lock key that reached the witness, read
    // from what has arrived so far; never waits.
    std::optional<xcb_keycode_t> witnessPress();

    // A current time of the server's clock, the one its auto-repeat runs on (ICCCM 2.1: the
    // time of the PropertyNotify for a zero-length append to the witness, so only after
    // openWitness()); none when none came in time.
    std::optional<xcb_timestamp_t> serverTime(std::chrono::steady_clock::time_point deadline);

    // Presses the modifiers in order and the key, then releases the key and the modifiers
    // in reverse order.
    void type(xcb_keycode_t key, const std::vector<xcb_keycode_t>& modifiers);
    void press(xcb_keycode_t key);
    void release(xcb_keycode_t key);

    // Turns Caps Lock and Num Lock on or off, waiting until the modifier state shows it.
    // `numLockMask` is the modifier bit Num Lock sets.
    bool setLocks(bool caps, bool num, std::uint16_t numLockMask, std::chrono::steady_clock::time_point deadline);

    // A grab of this client on root, as another program would hold one; false on BadAccess.
    bool grab(xcb_keycode_t key, std::uint16_t modifiers);
    void ungrab(xcb_keycode_t key, std::uint16_t modifiers);

    // Moves the Num_Lock key to another row of the modifier mapping (0 Shift ... 7 Mod5).
    bool moveNumLock(int fromRow, int toRow);
    // Gives the key these two symbols (without and with Shift) in the core mapping.
    bool setSymbols(xcb_keycode_t key, std::uint32_t lower, std::uint32_t upper);
    // Locks the core keyboard's group `group` (0 the first) with XKB, as a group-switch key
    // does; false when the server refuses.
    bool lockGroup(std::uint8_t group);

private:
    void fakeKey(std::uint8_t type, xcb_keycode_t key);
    std::uint16_t modifierState();
    void readEvents();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t witness_ = XCB_WINDOW_NONE;
    xcb_atom_t timeProperty_ = XCB_ATOM_NONE;
    std::deque<xcb_keycode_t> witnessPresses_;
    std::optional<xcb_timestamp_t> propertyTime_;  // of the last PropertyNotify on the witness
};

}  // namespace pivora

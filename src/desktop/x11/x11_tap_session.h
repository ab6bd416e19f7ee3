// One running event tap: its own X connection with XInput 2 raw events on root, XKB's
// modifier state and the wheel grabs, read by one thread that waits in poll() on the
// connection and an eventfd for posted work.
//
// Each wheel step is acted on once, at its raw press: the raw event reaches us whatever
// grab holds the pointer. The core press that our grab brings (a swallowed modifier held)
// only carries out the answer given for the raw press of the same server time, at once.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/event_tap.h"
#include "desktop/x11/x11_atoms.h"
#include "desktop/x11/x11_keymap.h"
#include "desktop/x11/x11_tap_modifiers.h"

namespace pivora {

class X11TapSession {
public:
    // Connects, checks for XInput 2.1 and XKB, selects the events and reads the modifier
    // state. nullptr and the reason on failure.
    static std::unique_ptr<X11TapSession> open(const std::string& displayName, EventTap::Handler handler,
                                               EventFlags swallowed, std::string& why);
    X11TapSession(const X11TapSession&) = delete;
    X11TapSession& operator=(const X11TapSession&) = delete;
    // Closing the connection releases the grabs.
    ~X11TapSession();

    // The tap's thread: handles events and posted work until stop().
    void run();
    // Any thread: run() returns soon after.
    void stop();
    // Any thread: the work runs on the tap's thread after the events already read.
    void post(std::function<void(X11TapSession&)> work);

    // On the tap's thread.
    void setSwallowed(EventFlags swallowed);
    // Whether an Escape was sent.
    bool closeContextMenu();

private:
    struct Resources;

    X11TapSession(std::unique_ptr<Resources> resources, EventTap::Handler handler, EventFlags swallowed);

    void handle(const xcb_generic_event_t& event);
    void rawButton(bool press, std::uint32_t button, xcb_timestamp_t time);
    void grabbedPress(const xcb_button_press_event_t& press);
    void modifiersChanged(std::uint16_t state);
    void mappingChanged();
    // Reads the keymap again; true when a moving modifier moved.
    bool readKeymap();
    void regrab();
    // Runs what was posted; false when stop() asked to end.
    bool runPosted(bool& ran);

    std::unique_ptr<Resources> resources_;
    xcb_connection_t* const connection_;
    const xcb_window_t root_;
    EventTap::Handler handler_;

    std::optional<X11Keymap> keymap_;
    TapModifierBits bits_;
    EventFlags swallowed_;
    std::vector<std::uint16_t> grabbed_;  // the modifier sets buttons 4 to 7 are grabbed with
    EventFlags flags_ = 0;                // the modifiers held, in event order
    // The answer of the last raw wheel press, for the core press of the same time.
    std::optional<std::pair<xcb_timestamp_t, bool>> answered_;
    // A core press that came before its raw press was answered from itself.
    std::optional<xcb_timestamp_t> answeredFromCore_;
    xcb_window_t rightPressWindow_ = XCB_WINDOW_NONE;

    int wake_ = -1;  // eventfd
    std::atomic<bool> stopping_ = false;
    std::mutex postedMutex_;
    std::vector<std::function<void(X11TapSession&)>> posted_;
};

}  // namespace pivora

// One running event tap: its own X connection with XInput 2 raw events on root, XKB's
// modifier state and the wheel grabs, read by one thread that waits in poll() on the
// connection and an eventfd for posted work.
//
// Each wheel step is acted on once. With a swallowed modifier held, our grab brings a core
// press right behind the raw one: the step is decided there, from the pointer and the
// modifiers the core press carries, and answered at once, so the frozen pointer waits for
// no round trip. Otherwise (and when another client's grab keeps the core press from us)
// the raw press decides: it reaches us whatever grab holds the pointer. The raw and the
// core press of one step share their server time.
#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/event_tap.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/input/pointer_track.h"
#include "desktop/x11/input/x11_button_maps.h"
#include "desktop/x11/input/x11_context_menu.h"
#include "desktop/x11/input/x11_keymap.h"
#include "desktop/x11/input/x11_pointer_moves.h"
#include "desktop/x11/input/x11_tap_modifiers.h"

namespace pivora {

class X11TapSession {
public:
    // Connects, checks for XInput 2.1 and XKB, selects the events and reads the modifier
    // state and the button maps. nullptr and the reason on failure.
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
    // Any thread: what the last right press delivered found.
    ContextMenuTarget contextMenuTarget();

private:
    struct Resources;

    X11TapSession(std::unique_ptr<Resources> resources, EventTap::Handler handler, EventFlags swallowed);

    // The events `pointerAtEvent` took out of xcb's queue first, then xcb's.
    Reply<xcb_generic_event_t> nextEvent();
    void handle(const xcb_generic_event_t& event);
    // Where the pointer was at the event being handled, given the server's `answer` to
    // request `sequence`: the answer when no motion came in between, else as followed.
    Point pointerAtEvent(unsigned int sequence, Point answer);
    // The moves of the raw motion the server sent before its answer to request `sequence`,
    // which wait in `queued_` behind the event being handled.
    std::vector<PointerMove> movesBefore(unsigned int sequence);
    // Follows the pointer through one raw motion.
    void rawMotion(const xcb_input_raw_motion_event_t& motion);
    // While a button is held, asks the server where the pointer is, without waiting: a warp
    // brings no raw motion, so the answer is compared with the followed position (settleCheck)
    // once every event sent before it has been handled, and wins, reported as a motion.
    void checkPointer();
    void settleCheck();
    // `button` as clients see it (the button maps applied).
    void rawButton(bool press, std::uint8_t button, xcb_timestamp_t time);
    void grabbedPress(const xcb_button_press_event_t& press);
    // Decides the raw step that waited for its core press in vain.
    void decideWaitingStep();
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
    struct WheelStep {
        xcb_timestamp_t time;
        int lines;
        EventFlags flags;  // as held at the raw press
    };
    // A raw step held for the core press our grab brings.
    std::optional<WheelStep> waiting_;
    // The answer a raw step got, for a core press of the same time coming late.
    std::optional<std::pair<xcb_timestamp_t, bool>> answered_;
    // A core press that came before its raw press: the raw one is not acted on again.
    std::optional<xcb_timestamp_t> answeredFromCore_;
    X11ButtonMaps buttonMaps_;
    X11PointerMoves moves_;
    PointerTrack track_;  // as of the event being handled
    std::deque<Reply<xcb_generic_event_t>> queued_;
    std::optional<unsigned int> check_;  // the sequence of the pending question of checkPointer
    std::uint32_t heldButtons_ = 0;      // bit n: button n (not a wheel button) is down
    std::mutex menuTargetMutex_;         // guards menuTarget_, written here, read by any thread
    ContextMenuTarget menuTarget_;

    int wake_ = -1;  // eventfd
    std::atomic<bool> stopping_ = false;
    std::mutex postedMutex_;
    std::vector<std::function<void(X11TapSession&)>> posted_;
};

}  // namespace pivora

// Global mouse input before any application sees it: the left and right buttons, the
// wheel, pointer motion and modifier changes, delivered on the tap's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "desktop/event_flags.h"
#include "desktop/geometry.h"

namespace pivora {

enum class TapEventKind { leftDown, leftUp, rightDown, rightUp, motion, flagsChanged, wheel };

struct TapEvent {
    TapEventKind kind = TapEventKind::motion;
    // The modifiers held at the event, in event order (not read back later).
    EventFlags flags = 0;
    // Wheel steps only: +1 one line up (backward), -1 one line down (forward), 0 sideways.
    int lines = 0;
    // Button presses and releases: the desktop's time of the event (the X server's, in
    // milliseconds); 0 when it gives none.
    std::uint32_t time = 0;
};

struct MouseButtons {
    bool left = false;
    bool right = false;
    friend bool operator==(const MouseButtons&, const MouseButtons&) = default;
};

// The pointer at the event being delivered, read from the desktop at the first question
// (a round trip on X11) and kept for the rest of that event.
class TapPointer {
public:
    TapPointer() = default;
    TapPointer(const TapPointer&) = delete;
    TapPointer& operator=(const TapPointer&) = delete;
    virtual ~TapPointer() = default;

    // Global coordinates, top-left origin; the zero point when it cannot be read.
    virtual Point location() = 0;
    // The buttons down now, merged over every pointing device.
    virtual MouseButtons buttons() = 0;
};

// What came of closing a context menu.
struct ContextMenuClosing {
    enum class Outcome { noMenu, closed, failed };
    Outcome outcome = Outcome::noMenu;
    std::string why;  // failed only: what kept the Escape from going out
    friend bool operator==(const ContextMenuClosing&, const ContextMenuClosing&) = default;
};

class EventTap {
public:
    // Runs on the tap's thread for every event, one at a time; it must answer at once. For
    // a wheel step with a swallowed modifier held (setSwallowedModifiers), true keeps the
    // step from every application; for every other event the answer is ignored.
    using Handler = std::function<bool(const TapEvent& event, TapPointer& pointer)>;

    EventTap() = default;
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;
    virtual ~EventTap() = default;

    // Starts the tap's thread and delivery to `handler`, waiting until events are watched.
    // A call while the tap runs returns true at once and keeps the first handler. False and
    // the reason in `why` when the desktop cannot watch global input; a later call tries
    // again.
    virtual bool start(Handler handler, std::string& why) = 0;

    // Ends delivery: once it returns, the handler neither runs nor will run again.
    virtual void stop() = 0;

    // The modifiers (EventFlag bits) whose wheel steps reach the handler before any
    // application: a step with any of them held, whatever else is held, waits for the
    // handler's answer. 0 lets every step pass untouched. Any thread; it takes effect
    // shortly after (the tap's thread applies it).
    virtual void setSwallowedModifiers(EventFlags modifiers) = 0;

    // Closes the pop-up menu that the application which received the last right-button
    // press has open (a context menu opened before a wheel gesture began), with an Escape
    // key press; nothing happens without such a menu. The press is the last one delivered
    // before the call. Off the tap's thread: `done` runs afterwards, on any thread, with
    // what came of it, unless the tap stops first.
    virtual void closeContextMenu(std::function<void(const ContextMenuClosing& closing)> done) = 0;
};

}  // namespace pivora

// The event tap's controller: turns the desktop's global mouse input into wheel switches of
// slots, handed on from the tap's thread at once, and wheel steps of the keyboard-target
// display and the mouse events of a drag, delivered on the main thread. The decisions are
// taken on the tap's thread from a copy of the configuration the shell keeps current.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "desktop/clock.h"
#include "desktop/event_tap.h"
#include "desktop/window_list.h"
#include "display/slot_key.h"
#include "input/mouse_kind.h"
#include "input/wheel_rules.h"

namespace pivora {

class Log;

class EventTapController : public std::enable_shared_from_this<EventTapController> {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

    // All of it must outlive the controller.
    struct Services {
        EventTap& tap;
        Clock& clock;          // the rate limits' time
        Scheduler& scheduler;  // sends a drag step held back by the rate limit
        Log& log;
        PostToMain postToMain;
        // On the tap thread, at each left press and release: keeps the desktop of that
        // instant, which the drag reads when the event reaches the main thread.
        // Given the event's own time (TapEvent::time).
        std::function<std::optional<InputMoment>(std::uint32_t inputTime)> markMoment = {};
        // On the tap thread, for each wheel step that switches a slot: the switch goes from
        // there straight to the thread that makes it.
        std::function<void(const SlotKey& key, bool forward)> switchSlot;
    };

    // Forwarded left drags are at least this far apart; a step that comes sooner is held
    // back and forwarded once the interval is over, unless a newer event went first, so the
    // main thread always hears where a drag came to rest.
    static constexpr Duration dragInterval = std::chrono::milliseconds(16);

    static std::shared_ptr<EventTapController> create(Services services);
    EventTapController(const EventTapController&) = delete;
    EventTapController& operator=(const EventTapController&) = delete;
    // Ends the tap's delivery first: its thread calls into the controller.
    ~EventTapController();

    // Main thread, read when each delivered block runs.
    std::function<void(bool forward)> onWheelMonitor;
    // `moment`: the desktop as it was at a press or a release (Services::markMoment).
    std::function<void(MouseKind kind, Point point, EventFlags flags, std::optional<InputMoment> moment)> onMouse;

    // Main thread: replaces the whole configuration at once; the tap's thread sees either
    // the old or the new one, never a mix.
    void setConfig(TapConfig config);

    // Main thread: starts the tap once; true while it runs. A failure logs its reason and
    // leaves the next call to try again.
    bool start();

private:
    explicit EventTapController(Services services);

    // On the tap's thread.
    bool handle(const TapEvent& event, TapPointer& pointer);
    bool wheel(const TapEvent& event, TapPointer& pointer);
    void forward(MouseKind kind, TapPointer& pointer, EventFlags flags,
                 std::optional<InputMoment> moment = std::nullopt);
    void drag(TapPointer& pointer, EventFlags flags);
    // On the scheduler's thread.
    void sendHeldStep();
    // Under dragMutex_: posts the event and drops a held step it overtakes.
    void postMouse(MouseKind kind, Point point, EventFlags flags, std::optional<InputMoment> moment);
    void post(std::function<void(EventTapController&)> block);

    Services services_;
    bool running_ = false;
    EventFlags swallowed_ = 0;  // as last handed to the tap

    std::mutex configMutex_;  // held only to swap or copy the pointer
    std::shared_ptr<const TapConfig> config_ = std::make_shared<const TapConfig>();

    // The tap's thread only.
    WheelGesture gesture_;

    struct HeldStep {
        Point point;
        EventFlags flags = 0;
    };
    // The tap's and the scheduler's threads; held while a mouse event is posted, so the
    // main thread gets them in order.
    std::mutex dragMutex_;
    std::optional<SteadyTime> lastDragPost_;
    std::optional<HeldStep> heldStep_;
    bool heldStepScheduled_ = false;
};

}  // namespace pivora

// Starting the tap, the configuration hand-over and the tap thread's handling of each event.
#include "input/event_tap_controller.h"

#include <string>
#include <utility>

#include "log/log.h"

namespace pivora {

// Turns raw tap events into mouse steps, slot switches and display steps. handle() tracks the
// buttons in gesture_ and lets decideWheel judge wheel events against a snapshot of the
// configuration; only wheel events can be swallowed. Button, flag and drag events go to the main
// thread through post(), drags at most once per dragInterval, with the latest skipped position
// held for the scheduler to send. configMutex_ guards the configuration that setConfig() replaces,
// dragMutex_ the drag timing and the held step.
std::shared_ptr<EventTapController> EventTapController::create(Services services) {
    return std::shared_ptr<EventTapController>(new EventTapController(std::move(services)));
}

EventTapController::EventTapController(Services services) : services_(std::move(services)) {}

EventTapController::~EventTapController() {
    if (running_) services_.tap.stop();
}

void EventTapController::setConfig(TapConfig config) {
    // Must be worked out before the next line moves the configuration away.
    const EventFlags swallowed = swallowedModifiers(config);
    auto shared = std::make_shared<const TapConfig>(std::move(config));
    {
        std::lock_guard lock(configMutex_);
        // A wheel event that already took the old pointer finishes with the old, unchanged
        // configuration.
        config_.swap(shared);
    }
    // The old configuration is freed here, outside the lock.
    if (swallowed != swallowed_) {
        swallowed_ = swallowed;
        services_.tap.setSwallowedModifiers(swallowed);
    }
}

// A second call while running changes nothing. After a failure running_ stays false, so the start
// can be tried again.
bool EventTapController::start() {
    if (running_) return true;
    std::string why;
    // stop() in the destructor ends these calls before the controller goes.
    running_ =
        services_.tap.start([this](const TapEvent& event, TapPointer& pointer) { return handle(event, pointer); }, why);
    if (!running_) services_.log.write("EVENT TAP: " + why);
    return running_;
}

// True means that the event is swallowed. gesture_ has no lock and relies on events arriving one
// at a time.
bool EventTapController::handle(const TapEvent& event, TapPointer& pointer) {
    switch (event.kind) {
        case TapEventKind::wheel: return wheel(event, pointer);
        case TapEventKind::motion:
            // Raw motion comes for every move: only a left drag is of interest, and at most
            // once per interval.
            if (gesture_.leftDown) drag(pointer, event.flags);
            return false;
        case TapEventKind::flagsChanged:
            if (gesture_.leftDown) forward(MouseKind::flags, pointer, event.flags);
            return false;
        case TapEventKind::leftDown:
        case TapEventKind::leftUp: {
            gesture_ = afterButton(gesture_, event.kind);
            // Before the pointer is read: the main thread may come to the event late, when
            // the window manager has long moved the window under it.
            const std::optional<InputMoment> moment =
                services_.markMoment ? services_.markMoment(event.time) : std::nullopt;
            forward(event.kind == TapEventKind::leftDown ? MouseKind::down : MouseKind::up, pointer, event.flags,
                    moment);
            return false;
        }
        case TapEventKind::rightDown:
        case TapEventKind::rightUp:
            // Right presses only arm the wheel: the drag never sees them.
            gesture_ = afterButton(gesture_, event.kind);
            return false;
    }
    return false;
}

bool EventTapController::wheel(const TapEvent& event, TapPointer& pointer) {
    std::shared_ptr<const TapConfig> config;
    {
        // Held only to copy the pointer, so setConfig() does not wait for a decision.
        std::lock_guard lock(configMutex_);
        config = config_;
    }
    const WheelStep step{.buttons = pointer.buttons(),
                         .flags = event.flags,
                         .point = pointer.location(),
                         .lines = event.lines,
                         .now = services_.clock.now()};
    WheelOutcome outcome = decideWheel(*config, step, gesture_);
    gesture_ = outcome.gesture;
    if (outcome.closeContextMenu) {
        // Captures the log and not the controller, so the answer may come after the controller has
        // gone.
        services_.tap.closeContextMenu([&log = services_.log](const ContextMenuClosing& closing) {
            switch (closing.outcome) {
                case ContextMenuClosing::Outcome::closed:
                    log.write("WHEEL: context menu open during right-button switch → closed with Escape");
                    break;
                case ContextMenuClosing::Outcome::failed:
                    log.write("WHEEL: context menu during right-button switch not closed: " + closing.why);
                    break;
                case ContextMenuClosing::Outcome::noMenu: break;
            }
        });
    }
    // A slot switch wins over a display step. It is called directly on this thread, while the
    // display step is posted to the main thread.
    if (outcome.slotSwitch) {
        if (services_.switchSlot) services_.switchSlot(outcome.slotSwitch->key, outcome.slotSwitch->forward);
    } else if (outcome.displayStep) {
        post([forward = *outcome.displayStep](EventTapController& self) {
            if (self.onWheelMonitor) self.onWheelMonitor(forward);
        });
    }
    return outcome.swallow;
}

void EventTapController::forward(MouseKind kind, TapPointer& pointer, EventFlags flags,
                                 std::optional<InputMoment> moment) {
    const Point point = pointer.location();
    std::lock_guard lock(dragMutex_);
    postMouse(kind, point, flags, moment);
}

// With interval T and a post at t, a move at t+0.4T is held and scheduled 0.6T ahead, one at
// t+0.7T replaces it, and that last position goes out at about t+T.
void EventTapController::drag(TapPointer& pointer, EventFlags flags) {
    const Point point = pointer.location();
    std::lock_guard lock(dragMutex_);
    const SteadyTime now = services_.clock.now();
    if (!lastDragPost_ || now - *lastDragPost_ >= dragInterval) {
        lastDragPost_ = now;
        postMouse(MouseKind::dragged, point, flags, std::nullopt);
        return;
    }
    heldStep_ = HeldStep{point, flags};
    if (heldStepScheduled_) return;
    heldStepScheduled_ = true;
    services_.scheduler.schedule(*lastDragPost_ + dragInterval - now, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->sendHeldStep();
    });
}

void EventTapController::sendHeldStep() {
    std::lock_guard lock(dragMutex_);
    // Cleared even when nothing is held; otherwise no later step would be scheduled again.
    heldStepScheduled_ = false;
    if (!heldStep_) return;
    lastDragPost_ = services_.clock.now();
    // postMouse() resets heldStep_, which is harmless because point and flags are passed by value.
    postMouse(MouseKind::dragged, heldStep_->point, heldStep_->flags, std::nullopt);
}

// Call with dragMutex_ held. Dropping the held step keeps an old drag position from arriving after
// a newer event, such as the release.
void EventTapController::postMouse(MouseKind kind, Point point, EventFlags flags, std::optional<InputMoment> moment) {
    heldStep_.reset();
    post([kind, point, flags, moment](EventTapController& self) {
        if (self.onMouse) self.onMouse(kind, point, flags, moment);
    });
}

// The block runs only if the controller still exists, and the locked pointer keeps it alive until
// the block ends.
void EventTapController::post(std::function<void(EventTapController&)> block) {
    services_.postToMain([weak = weak_from_this(), block = std::move(block)] {
        if (const auto self = weak.lock()) block(*self);
    });
}

}  // namespace pivora

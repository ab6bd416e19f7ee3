// The wheel rules: the display trigger first, then the slot trigger, each with its own
// rate limit.
#include "input/wheel_rules.h"

namespace pivora {
namespace {

EventFlags modifierOf(WheelTrigger trigger) {
    switch (trigger) {
        case WheelTrigger::option: return EventFlag::option;
        case WheelTrigger::command: return EventFlag::command;
        case WheelTrigger::control: return EventFlag::control;
        case WheelTrigger::shift: return EventFlag::shift;
        default: return 0;
    }
}

bool held(EventFlags modifier, EventFlags flags) { return modifier != 0 && (flags & modifier) != 0; }

bool tooSoon(const std::optional<SteadyTime>& last, SteadyTime now, Duration interval) {
    return last && now - *last < interval;
}

bool displayArmed(MonitorSwitchMode mode, const WheelStep& step, const WheelGesture& gesture) {
    switch (mode.kind()) {
        case MonitorSwitchMode::rightButton: return gesture.rightDown && step.buttons.right;
        case MonitorSwitchMode::bothButtons:
            return gesture.leftDown && gesture.rightDown && step.buttons.left && step.buttons.right;
        case MonitorSwitchMode::off: return false;
        default: return held(modifierOf(mode.trigger()), step.flags);
    }
}

bool usesRightButton(MonitorSwitchMode mode) {
    return mode.kind() == MonitorSwitchMode::rightButton || mode.kind() == MonitorSwitchMode::bothButtons;
}

// The display trigger is held: the step is swallowed whatever comes of it.
WheelOutcome stepDisplay(MonitorSwitchMode mode, const WheelStep& step, WheelGesture gesture) {
    WheelOutcome outcome{.swallow = true, .gesture = gesture};
    if (step.lines == 0 || tooSoon(gesture.lastDisplayStep, step.now, minimumDisplayStepInterval)) return outcome;
    outcome.gesture.lastDisplayStep = step.now;
    outcome.closeContextMenu = usesRightButton(mode) && !gesture.displayStepped;
    outcome.gesture.displayStepped = true;
    outcome.displayStep = step.lines < 0;
    return outcome;
}

// Whether the slot trigger is held; a button trigger whose button the tap saw pressed but
// the desktop no longer has down (a release the tap missed) ends the gesture.
bool slotArmed(MouseSwitchMode mode, const WheelStep& step, WheelGesture& gesture) {
    switch (mode.kind()) {
        case MouseSwitchMode::leftButton:
            if (gesture.leftDown && !step.buttons.left) {
                gesture.leftDown = false;
                gesture.slotSwitched = false;
            }
            return gesture.leftDown;
        case MouseSwitchMode::rightButton:
            if (gesture.rightDown && !step.buttons.right) {
                gesture.rightDown = false;
                gesture.slotSwitched = false;
            }
            return gesture.rightDown;
        case MouseSwitchMode::off: return false;
        default: return held(modifierOf(mode.trigger()), step.flags);
    }
}

bool isButtonTrigger(MouseSwitchMode mode) {
    return mode.kind() == MouseSwitchMode::leftButton || mode.kind() == MouseSwitchMode::rightButton;
}

}  // namespace

WheelOutcome decideWheel(const TapConfig& config, const WheelStep& step, WheelGesture gesture) {
    if (displayArmed(config.monitorMode, step, gesture)) return stepDisplay(config.monitorMode, step, gesture);
    if (!slotArmed(config.mode, step, gesture)) return {.gesture = gesture};

    const std::optional<SlotKey> key = config.slotFrames.keyAt(step.point);
    const auto count = key ? config.slotCounts.find(*key) : config.slotCounts.end();
    if (count == config.slotCounts.end() || count->second < 1) {
        // Within a button gesture that has switched, the wheel keeps away from the windows
        // between and beside the slots.
        return {.swallow = isButtonTrigger(config.mode) && gesture.slotSwitched, .gesture = gesture};
    }
    WheelOutcome outcome{.swallow = true, .gesture = gesture};
    if (step.lines == 0 || tooSoon(gesture.lastSwitch, step.now, minimumSwitchInterval)) return outcome;
    outcome.gesture.lastSwitch = step.now;
    outcome.closeContextMenu = config.mode.kind() == MouseSwitchMode::rightButton && !gesture.slotSwitched;
    outcome.gesture.slotSwitched = true;
    outcome.slotSwitch = SlotSwitch{*key, step.lines < 0};
    return outcome;
}

WheelGesture afterButton(WheelGesture gesture, TapEventKind kind) {
    switch (kind) {
        case TapEventKind::leftDown: gesture.leftDown = true; break;
        case TapEventKind::leftUp: gesture.leftDown = false; break;
        case TapEventKind::rightDown: gesture.rightDown = true; break;
        case TapEventKind::rightUp: gesture.rightDown = false; break;
        default: return gesture;
    }
    gesture.slotSwitched = false;
    gesture.displayStepped = false;
    return gesture;
}

EventFlags swallowedModifiers(const TapConfig& config) {
    return modifierOf(config.mode.trigger()) | modifierOf(config.monitorMode.trigger());
}

}  // namespace pivora

// The user's commands as slot-engine work: the global shortcuts registered for the
// keyboard-target display, each shortcut action mapped to a slot of that display, and the
// three commands (register the front window into a slot, switch a slot, step the
// keyboard-target display), for the shortcuts and for the mouse wheel.
//
// The road of a switch, from the press to the raise, with one hand-over between threads:
//   1. The desktop's event thread ("PivoraPoC.x11", X11Connection's): the shortcuts are
//      grabbed on the connection whose events the X11 mirror applies, so the key press
//      comes after every event the server generated before it, all applied by then.
//      X11HotKeys hands it to HotKeyCenter::received, which logs it and calls perform()
//      right there. perform() maps the action to a slot of the keyboard-target display
//      (the display registry is read under its own lock), takes the decision's sync
//      (Desktop::anticipateDecision: on this thread the mirror's latest answered one, so
//      nothing goes to the server) and posts the switch, with that sync, to the worker's
//      queue. This is the only hand-over.
//   2. Worker thread ("PivoraPoC.AX", AXThread's queue): the switch opens its decision
//      with the carried sync, so the mirror asks the server nothing to see the desktop as
//      of the press; the slot manager's SlotSwitcher (SlotSwitcher::cycle) runs the liveness
//      pass (LivenessPass), picks the slot's next window and raises it
//      (SlotSwitcher::switchTo, bringToFront: _NET_RESTACK_WINDOW, or _NET_ACTIVE_WINDOW
//      when the user works in that slot). The X11 backend's event thread applies the
//      server's events to the mirror meanwhile; the raise waits, on the worker, for the
//      restack it caused.
//   3. Main thread (Qt's loop), only for what the interface shows: the flash, posted by
//      the engine once the raise has been sent (shown when the snapshot then held windows
//      in the slot), and the snapshot published after the switch.
//   4. Worker again: the verification samples (SwitchVerifier) at 0, 50, 150, 600 and
//      750 ms, scheduled through the desktop's timer thread onto the worker's queue
//      behind what is there.
// A wheel step over a slot takes the same road from the event tap's thread (wheelSwitch),
// whose own connection is not in order with the mirror's: its sync goes to the server at the
// step, while the step travels to the worker. The tap answers the grabbed step at once and
// hands the switch to the worker itself; only the end of a drag in progress goes to the
// main thread. Registering the front window takes the same road; a display step goes to
// the main thread, which owns the keyboard-target display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/geometry.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "engine/slot_manager.h"
#include "engine/slot_snapshot.h"
#include "input/hot_key_center.h"
#include "settings/hot_key_action.h"
#include "worker/ax_thread.h"

namespace pivora {

class Log;
class SettingsStore;

class CommandDispatch {
public:
    struct RegisterFront {
        SlotKey key;
        friend bool operator==(const RegisterFront&, const RegisterFront&) = default;
    };
    struct Cycle {
        SlotKey key;
        bool forward = true;
        friend bool operator==(const Cycle&, const Cycle&) = default;
    };
    struct StepDisplay {
        bool forward = true;
        std::string source;  // for the log: "MONITOR_NEXT", "MONITOR_PREV"
        friend bool operator==(const StepDisplay&, const StepDisplay&) = default;
    };
    // What an action comes to now; nothing (monostate) for a slot the keyboard-target
    // display's layout lacks.
    using Command = std::variant<std::monostate, RegisterFront, Cycle, StepDisplay>;

    static Command commandFor(HotKeyAction action, const DisplayRegistry& displays);

    // All of it must outlive the dispatch. `manager` is asked on the press's thread and on
    // the worker: it must have made the manager before the shortcuts are registered.
    struct Services {
        HotKeyCenter& hotKeys;
        const SettingsStore& settings;
        const DisplayRegistry& displays;
        Desktop& desktop;
        AXThread& worker;
        std::function<std::shared_ptr<SlotManager>()> manager;
        const SlotSnapshot& snapshot;  // the latest one the engine published; main thread
        Log& log;
        // Queues a block on the main thread; the four below run there.
        std::function<void(std::function<void()>)> postToMain;
        std::function<void(const SlotKey& slot, const Rect& frame)> flashSlot;
        std::function<void()> beep;
        std::function<void(bool forward, const std::string& source)> stepKeyboardTarget;
        // Ends a drag registration in progress: the wheel takes over.
        std::function<void()> cancelDrag = [] {};
    };

    explicit CommandDispatch(Services services);
    ~CommandDispatch();
    CommandDispatch(const CommandDispatch&) = delete;
    CommandDispatch& operator=(const CommandDispatch&) = delete;

    // Main thread. Registers every shortcut afresh, leaving out a switch whose slot the
    // keyboard-target display's layout lacks. Does nothing while the shortcuts are held back.
    void registerHotKeys();
    // Held back, every shortcut is released and no pass registers them, whatever asks for
    // one meanwhile (a new layout, another shortcut changed): the keys being recorded must
    // reach the settings window. hotKeyStatus() keeps the last pass's rows meanwhile. Let
    // go, they are registered afresh.
    void holdHotKeys(bool held);
    // The registrations the last pass tried, in action order, as they stand now: a shortcut
    // lost since is marked so.
    const std::vector<HotKeyCenter::Attempt>& hotKeyStatus() const { return services_->hotKeys.status(); }

    // The commands below, but wheelMonitor, may be called on any thread: the thread where
    // the input arrived. The engine's part runs on the worker, the interface's on the main
    // thread.

    // One shortcut command.
    void perform(HotKeyAction action);

    // Registers the frontmost application's focused window into the slot. Without window
    // access it logs and beeps.
    void registerFront(const SlotKey& key);
    // Switches the slot's shown window, and flashes the slot when the latest snapshot holds
    // windows there, as soon as the raise has been sent. Without window access it only beeps.
    void cycle(const SlotKey& key, bool forward);

    // The wheel over a slot, for the event tap's thread.
    void wheelSwitch(const SlotKey& key, bool forward);
    // The wheel stepping the keyboard-target display; main thread.
    void wheelMonitor(bool forward);

private:
    // On the worker: whether the desktop lets us work with windows; beeps when not.
    static bool trusted(const Services& services);

    const std::shared_ptr<const Services> services_;
    bool held_ = false;  // main thread
};

}  // namespace pivora

// An in-memory desktop for tests: the desktop interfaces over one model, plus the
// control API through which a test builds the scene, injects failures and reads back what
// was requested. Deterministic and thread-safe; engine code never includes this header.
//
// Destroyed observers run synchronously on the thread of the control call that destroys
// the window (close, exitProcess), after the model's lock is released.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/sim/sim_accessibility.h"
#include "desktop/sim/sim_displays.h"
#include "desktop/sim/sim_event_tap.h"
#include "desktop/sim/sim_own_windows.h"
#include "desktop/sim/sim_process_spec.h"
#include "desktop/sim/sim_processes.h"
#include "desktop/sim/sim_request.h"
#include "desktop/sim/sim_state.h"
#include "desktop/sim/sim_tray_colors.h"
#include "desktop/sim/sim_window_list.h"
#include "desktop/sim/sim_window_spec.h"
#include "desktop/sim/sim_workspace.h"
#include "desktop/sim/virtual_clock.h"

namespace pivora {

class SimDesktop final : public Desktop {
public:
    SimDesktop();

    Accessibility& accessibility() override { return accessibility_; }
    WindowList& windowList() override { return windowList_; }
    Processes& processes() override { return processes_; }
    Displays& displays() override { return displays_; }
    Clock& clock() override { return clock_; }
    Scheduler& scheduler() override { return clock_; }
    Workspace& workspace() override { return workspace_; }
    OwnWindows& ownWindows() override { return ownWindows_; }
    SimEventTap& eventTap() override { return eventTap_; }
    TrayColors& trayColors() override { return trayColors_; }
    VirtualClock& virtualClock() { return clock_; }

    // Processes. A pid may be taken again after its process exited (pid reuse).
    // false when a live process has the pid.
    bool addProcess(SimProcessSpec spec);
    // The process is gone (signal 0 gives ESRCH); its windows are destroyed, then a watched
    // exit is reported.
    void exitProcess(std::int32_t pid);
    // Forces signalZero's answer for the pid (EPERM, say), whatever lives there; nullopt ends it.
    void setSignalZeroResult(std::int32_t pid, std::optional<int> errnoValue);
    // A process that does not answer: every accessibility request to its elements gives
    // AXError::cannotComplete.
    void setAnswering(std::int32_t pid, bool answering);
    void setOwnPid(std::int32_t pid);

    // Windows. A new window goes to the front of the stacking order, inactive.
    // Its number, or 0 when the process does not exist or the number is taken.
    std::uint32_t addWindow(std::int32_t pid, SimWindowSpec spec);
    // The window's current element; an element naming nothing when there is no such window.
    Element windowElement(std::uint32_t number);
    std::optional<SimWindowSpec> window(std::uint32_t number);
    void close(std::uint32_t number);
    void retitle(std::uint32_t number, std::string title);
    // As its application changes the window's class; the accessibility's handler runs on
    // the calling thread.
    void setWindowClass(std::uint32_t number, std::string windowClass);
    // As the user moves and sizes it: no quirks, no minimum size.
    void move(std::uint32_t number, Rect frame);
    void setMinimized(std::uint32_t number, bool minimized);
    void setFullScreen(std::uint32_t number, bool fullScreen);
    // As its application hides it (withdrawn) and shows it again.
    void setWithdrawn(std::uint32_t number, bool withdrawn);
    void setQuirks(std::uint32_t number, SimQuirks quirks);
    // As the user raises it, without focusing it.
    void raise(std::uint32_t number);
    // As the user clicks it: active, its process's last active window, raised.
    void activate(std::uint32_t number);
    std::optional<std::uint32_t> activeWindow();
    // Window numbers front to back, all windows (minimised and unmapped ones included).
    std::vector<std::uint32_t> stacking();
    // The window lives on under a new element; the old one is stale (AXError::invalidElement)
    // and its destroyed observers are dropped unfired, as after an application's
    // accessibility restart. Returns the new element.
    Element renewElement(std::uint32_t number);
    // Hidden: windowNumber() gives nothing for every element; the window list still lists numbers.
    void setWindowNumbersHidden(bool hidden);
    // A mapped window that no window manager manages (a menu, a tooltip, a click-through
    // panel), in front of every managed window and listed only with WindowListOption::allLayers.
    // Its number; close() takes it away.
    std::uint32_t showUnmanagedWindow(std::int32_t pid, Rect frame, std::int64_t layer);
    void setWindowManager(std::optional<WindowManagerFacts> manager);

    // Failure injection. Granting runs the accessibility's trust handler on the calling
    // thread, as a window manager's arrival does.
    void setTrusted(bool trusted);
    // Reads of `attribute` through `element` give `error` / `value` (of any type) until cleared.
    void failRead(const Element& element, Attribute attribute, AXError error);
    void overrideRead(const Element& element, Attribute attribute, AttributeValue value);
    void clearRead(const Element& element, Attribute attribute);
    // Unavailable: copyWindowInfo gives nothing.
    void setWindowListAvailable(bool available);
    // A manager starved of the processor: round trips through it are not answered.
    void setManagerAnswers(bool answers);

    void setDisplays(std::vector<DisplayFacts> displays);
    // Another window manager has taken the windows over: the workspace says so.
    void replaceWindowManager() { workspace_.windowManagerChanged(); }
    // The system is about to power off: the workspace's handler runs on the calling thread.
    void powerOff(std::function<void()> done) { workspace_.powerOffRequested(std::move(done)); }
    // Process exits can no longer be watched.
    void setExitsWatchable(bool watchable) { workspace_.setWatchable(watchable); }

    // How many window lists were copied, a moment's included; the single-window reads
    // (knownFrame) are not counted.
    int windowListCopies();

    // What was requested (raises, activations, moves, sizes), oldest first.
    std::vector<SimRequest> requests();
    void clearRequests();

private:
    // Runs `edit` on the window under the lock; nothing when there is no such window.
    void editWindow(std::uint32_t number, const std::function<void(SimWindow&)>& edit);
    // Runs the observers' calls with the lock released.
    static void notify(const std::vector<SimState::Notification>& calls);

    SimState state_;
    VirtualClock clock_;  // after state_: late effects still pending go before the model
    SimAccessibility accessibility_;
    SimWindowList windowList_;
    SimProcesses processes_;
    SimDisplays displays_;
    SimWorkspace workspace_;
    SimOwnWindows ownWindows_;
    SimEventTap eventTap_;
    SimTrayColors trayColors_;
};

}  // namespace pivora

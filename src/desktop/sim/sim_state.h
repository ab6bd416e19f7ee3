// The simulated desktop's model and its window-manager rules, shared by the sim's
// desktop faces and its control API. One mutex guards it all; every member function
// expects the caller to hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/displays.h"
#include "desktop/sim/sim_process_spec.h"
#include "desktop/sim/sim_request.h"
#include "desktop/sim/sim_window_spec.h"
#include "desktop/window_manager.h"

namespace pivora {

struct SimWindow {
    SimWindowSpec spec;  // spec.number is the window's number
    std::int32_t pid = 0;
    std::uint32_t handle = 0;  // of the current element; a new one makes the old element stale

    Element element() const { return Element::forWindow(pid, handle); }
    bool visible() const { return spec.onScreen && !spec.minimized && !spec.withdrawn; }
};

struct SimProcess {
    SimProcessSpec spec;
    bool answers = true;
    // The window last active in this process: its focused and its main window.
    std::optional<std::uint32_t> lastActive;
};

struct SimObserver {
    Element window;
    std::function<void(const Element&)> onDestroyed;
};

// A read that a test made fail, or answer with a value of its choice.
using SimReadInjection = std::variant<AXError, AttributeValue>;

struct SimState {
    // A destroyed-observer call, made once the lock is released.
    using Notification = std::function<void()>;

    std::mutex mutex;
    std::map<std::int32_t, SimProcess> processes;  // live processes only
    std::map<std::uint32_t, SimWindow> windows;    // by number
    std::vector<std::uint32_t> stacking;           // front first; frontToBack() puts higher layers first
    std::vector<WindowInfo> unmanaged;             // menus, tooltips and the like, front first
    std::optional<WindowManagerFacts> windowManager;
    std::optional<std::uint32_t> active;
    std::map<std::int32_t, int> signalZeroResults;
    std::unordered_map<Element, std::map<Attribute, SimReadInjection>> readInjections;
    std::map<Accessibility::ObserverId, SimObserver> observers;
    std::vector<DisplayFacts> displays;
    std::vector<SimRequest> requests;
    std::int32_t ownPid = 1;
    bool trusted = true;
    bool windowNumbersHidden = false;
    bool windowListAvailable = true;
    bool managerAnswers = true;
    int windowListCopies = 0;
    Accessibility::ObserverId nextObserver = 1;
    std::uint32_t nextNumber = 1001;
    // Element handles are unlike window numbers, so that mixing the two up shows.
    std::uint32_t nextHandle = 0x40000001;

    SimProcess* process(std::int32_t pid);
    SimWindow* window(std::uint32_t number);
    // The window an element names; nullptr for a stale or destroyed window's element.
    SimWindow* window(const Element& element);

    // Window numbers in the order the window server lists them: by layer, then stacking.
    std::vector<std::uint32_t> frontToBack() const;
    // The process's front visible window.
    std::optional<std::uint32_t> frontWindowOf(std::int32_t pid) const;

    // To the front of its layer, or, landing second, just behind the front visible window
    // of its layer (a window in front already stays).
    void raise(std::uint32_t number, bool landsSecond);
    // Makes the window the active one and its process's last active one, restores it when
    // minimised and raises it, as an EWMH window manager does for _NET_ACTIVE_WINDOW.
    void activate(std::uint32_t number);
    void setMinimized(SimWindow& window, bool minimized);
    // Removes the window; returns the calls its destroyed observers are owed.
    std::vector<Notification> destroy(std::uint32_t number);
    // Gives the window a new element; the old element's observers are returned unfired,
    // to be dropped outside the lock.
    std::vector<Notification> renewElement(SimWindow& window);

private:
    std::vector<Notification> takeObservers(const Element& window);
};

}  // namespace pivora

// Following the window-manager selection and the manager's check window.
#include "desktop/x11/manager/x11_manager_watch.h"

#include <mutex>
#include <optional>
#include <utility>

#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_screen_selection.h"
#include "desktop/x11/connection/x11_top_levels.h"

namespace pivora {
namespace {

// The top-level windows a manager coming now takes first (ICCCM 4.1.4 and the start-up of
// every manager): mapped, not override-redirect, named by a class. Without a manager, or
// let go of by the one that went, clients are children of the root; a manager's own frames
// and check window carry no class.
std::vector<xcb_window_t> mappedTopLevelClients(X11Connection& connection) {
    xcb_connection_t* c = connection.raw();
    std::vector<xcb_window_t> candidates;
    for (const TopLevelWindow& window :
         readTopLevelWindows(c, connection.root()).value_or(std::vector<TopLevelWindow>{})) {
        if (window.viewable && !window.overrideRedirect && window.inputOutput) candidates.push_back(window.window);
    }
    std::vector<PropertyRequest> classes;
    classes.reserve(candidates.size());
    for (const xcb_window_t window : candidates) classes.emplace_back(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1);
    std::vector<xcb_window_t> clients;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (classes[i].get()) clients.push_back(candidates[i]);
    }
    return clients;
}

}  // namespace

// Shared with the blocks on the scheduler, which may run after the watch is gone.
struct X11ManagerWatch::State : std::enable_shared_from_this<State> {
    X11Connection& connection;
    const ManagerRecord manager;
    const AllTakenBack takenBack;
    Scheduler& scheduler;
    const Duration bound;
    AwaitedWindows awaited;
    std::vector<std::function<void()>> settledHandlers;
    // WM_S<screen>. XFixes tells of every change of its owner; without it, the check
    // window's property is the only sign, and a late one.
    const X11ScreenSelection selection;

    mutable std::mutex mutex;
    bool handingOver = false;
    bool boundPending = false;     // a timer for the current handover is due
    bool awaitingManager = false;  // the bound passed with no manager running
    // The new manager has set its check window since the handover began: a manager started
    // again often gets the very window number its forerunner had, so the number alone does
    // not tell.
    bool announced = false;
    // It has written its client list since: until then the list is the one the manager that
    // went left behind.
    bool listRewritten = false;
    std::uint64_t handover = 0;                // counts the handovers
    std::optional<xcb_window_t> settledCheck;  // the manager's check window when last settled

    // Held while the settled handlers run, so that the watch does not go in between.
    std::mutex handlerMutex;
    bool stopped = false;

    State(X11Connection& connection, ManagerRecord manager, AllTakenBack takenBack, Scheduler& scheduler,
          Duration bound)
        : connection(connection),
          manager(std::move(manager)),
          takenBack(std::move(takenBack)),
          scheduler(scheduler),
          bound(bound),
          selection(connection, "WM_S"),
          settledCheck(runningManager()) {}

    // The mirror's record: the check window of the EWMH manager that runs, as of the events
    // applied (on the event thread, those up to the one at hand).
    std::optional<xcb_window_t> runningManager() const {
        const X11ManagerFacts running = manager();
        return running.running() ? std::optional(running.check) : std::nullopt;
    }

    // Event thread.
    void onEvent(const xcb_generic_event_t& event) {
        if (selection.ownerChange(event)) {
            // The selection changes hands before the old manager lets go of a single window.
            beginHandover();
            evaluate();
            return;
        }
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != connection.root()) return;
        const X11Atoms& atoms = connection.atoms();
        if (notify.atom == atoms.netSupportingWmCheck) {
            // Without XFixes this is the first sign; with it, the new manager announcing itself
            // right after it took the selection.
            const std::optional<xcb_window_t> check = runningManager();
            if (!selection.followed() && check != settledCheck) beginHandover();
            if (check) note(announced);
            evaluate();
        } else if (notify.atom == atoms.netClientList) {
            if (isAnnounced()) note(listRewritten);
            evaluate();
        }
    }

    void beginHandover() {
        std::lock_guard lock(mutex);
        if (handingOver) return;
        handingOver = true;
        awaitingManager = false;
        announced = listRewritten = false;
        ++handover;
    }

    void note(bool& sign) {
        std::lock_guard lock(mutex);
        if (handingOver) sign = true;
    }

    bool isAnnounced() {
        std::lock_guard lock(mutex);
        return announced;
    }

    // Settles once a new manager has announced itself, written its client list and taken
    // back every awaited window that still exists. The bound, counted from the handover's
    // start or else from the first manager seen after it, settles with whichever manager
    // runs then; with none, it waits for one.
    void evaluate() {
        std::uint64_t which = 0;
        {
            std::lock_guard lock(mutex);
            if (!handingOver) return;
            which = handover;
        }
        const std::optional<xcb_window_t> check = runningManager();
        bool startBound = false;
        bool ready = false;
        {
            std::lock_guard lock(mutex);
            if (!handingOver || handover != which) return;
            ready = announced && listRewritten;
            if (!boundPending && (!awaitingManager || check)) {
                startBound = boundPending = true;
                awaitingManager = false;
            }
        }
        if (startBound) {
            scheduler.schedule(bound, [weak = weak_from_this(), which] {
                if (const auto state = weak.lock()) state->boundPassed(which);
            });
        }
        if (check && ready && allTakenBack()) settle(which, *check);
    }

    // Timer thread.
    void boundPassed(std::uint64_t which) {
        const std::optional<xcb_window_t> check = runningManager();
        if (check) {
            settle(which, *check);
            return;
        }
        std::lock_guard lock(mutex);
        if (handover != which) return;
        // The next manager to come starts the bound again.
        boundPending = false;
        awaitingManager = true;
    }

    bool allTakenBack() {
        std::vector<xcb_window_t> windows = awaited ? awaited() : std::vector<xcb_window_t>{};
        // A manager's first moments, before it has taken the windows waiting for one: a
        // reader then would call every one of them gone.
        const std::vector<xcb_window_t> waiting = mappedTopLevelClients(connection);
        windows.insert(windows.end(), waiting.begin(), waiting.end());
        return takenBack(windows);
    }

    void settle(std::uint64_t which, xcb_window_t check) {
        const std::lock_guard handlers(handlerMutex);
        if (stopped) return;
        {
            std::lock_guard lock(mutex);
            if (!handingOver || handover != which) return;
            handingOver = false;
            boundPending = false;
            settledCheck = check;
        }
        for (const auto& handler : settledHandlers) handler();
    }
};

X11ManagerWatch::X11ManagerWatch(X11Connection& connection, ManagerRecord manager, AllTakenBack takenBack,
                                 Scheduler& scheduler, Duration bound)
    : state_(std::make_shared<State>(connection, std::move(manager), std::move(takenBack), scheduler, bound)) {
    connection.addEventHandler([weak = std::weak_ptr(state_)](const xcb_generic_event_t& event) {
        if (const auto state = weak.lock()) state->onEvent(event);
    });
}

X11ManagerWatch::~X11ManagerWatch() { stop(); }

void X11ManagerWatch::stop() {
    const std::lock_guard handlers(state_->handlerMutex);
    state_->stopped = true;
}

void X11ManagerWatch::setAwaitedWindows(AwaitedWindows awaited) { state_->awaited = std::move(awaited); }

void X11ManagerWatch::addSettledHandler(std::function<void()> handler) {
    state_->settledHandlers.push_back(std::move(handler));
}

bool X11ManagerWatch::settled() const {
    std::lock_guard lock(state_->mutex);
    return !state_->handingOver;
}

}  // namespace pivora

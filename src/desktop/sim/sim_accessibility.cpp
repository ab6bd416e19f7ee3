// Attribute reads and writes of the simulated desktop.
#include "desktop/sim/sim_accessibility.h"

#include <algorithm>
#include <cmath>

namespace pivora {
namespace {

// Whole steps over `origin`.
double inSteps(double size, double origin, double step) {
    // Without a step the size stays as it is. Otherwise it is rounded down to whole steps counted
    // from origin: size 105, origin 20 and step 10 give 20 + floor(8.5) * 10 = 100.
    if (step <= 0) return size;
    return origin + std::floor((size - origin) / step) * step;
}

// Each side no larger than the maximum's, where that side has one.
Size withinMaximum(Size size, Size maximum) {
    // A maximum of 0 sets no limit on its side: 500 x 300 within 400 x 0 becomes 400 x 300.
    if (maximum.width > 0) size.width = std::min(size.width, maximum.width);
    if (maximum.height > 0) size.height = std::min(size.height, maximum.height);
    return size;
}

}  // namespace

bool SimAccessibility::isTrusted() {
    std::lock_guard lock(state_.mutex);
    return state_.trusted;
}

// The gate the attribute and action calls pass before they touch the state; the caller holds
// state_.mutex. Success for an application or a window also means that it was found, which is why
// the callers then dereference their look-ups without a null check, as long as they keep the lock.
AXError SimAccessibility::reach(const Element& element) {
    if (!state_.trusted) return AXError::apiDisabled;
    switch (element.kind) {
        case Element::Kind::systemWide: return AXError::success;
        case Element::Kind::application: {
            const SimProcess* owner = state_.process(element.pid);
            if (!owner) return AXError::invalidElement;
            return owner->answers ? AXError::success : AXError::cannotComplete;
        }
        case Element::Kind::window: {
            const SimWindow* target = state_.window(element);
            if (!target) return AXError::invalidElement;
            // Relies on each window's process being in the state as well.
            return state_.process(target->pid)->answers ? AXError::success : AXError::cannotComplete;
        }
    }
    return AXError::illegalArgument;
}

// Answers in a fixed order: first the gate, then an injected result, then the simulated state.
// `value` is written only when the result is success, so on an error the caller keeps what it had.
AXError SimAccessibility::copyAttribute(const Element& element, Attribute attribute, AttributeValue& value) {
    std::lock_guard lock(state_.mutex);
    if (const AXError reached = reach(element); reached != AXError::success) return reached;
    // An injection covers one attribute of one element and holds either an error or a value. It
    // comes before the switch on the kind, so it can also answer an attribute that this kind of
    // element does not support. It cannot hide a failure of reach().
    if (const auto injected = state_.readInjections.find(element); injected != state_.readInjections.end()) {
        if (const auto read = injected->second.find(attribute); read != injected->second.end()) {
            if (const AXError* error = std::get_if<AXError>(&read->second)) return *error;
            value = std::get<AttributeValue>(read->second);
            return AXError::success;
        }
    }
    switch (element.kind) {
        case Element::Kind::systemWide: return readSystemWide(attribute, value);
        case Element::Kind::application: return readApplication(element.pid, attribute, value);
        case Element::Kind::window: return readWindow(*state_.window(element), attribute, value);
    }
    return AXError::illegalArgument;
}

// The caller holds the lock and has found the window. The attributes are all listed without a
// default, so a compiler that checks enum switches can point here when a new one is added; the
// other switches over Attribute do the same.
AXError SimAccessibility::readWindow(const SimWindow& window, Attribute attribute, AttributeValue& value) {
    const SimWindowSpec& spec = window.spec;
    switch (attribute) {
        case Attribute::role: value = spec.role; break;
        case Attribute::subrole: value = spec.subrole; break;
        case Attribute::title: value = spec.title; break;
        case Attribute::windowClass:
            if (!spec.windowClass) return AXError::noValue;
            value = *spec.windowClass;
            break;
        case Attribute::windowInstance:
            if (!spec.windowInstance) return AXError::noValue;
            value = *spec.windowInstance;
            break;
        case Attribute::position: value = spec.frame.origin(); break;
        case Attribute::size: value = spec.frame.size(); break;
        case Attribute::sizeStep:
            // Each side is at least 1, so a window without an increment still reports a usable
            // step: 0 x 16 reads as 1 x 16.
            value = Size{std::max(1.0, spec.sizeIncrement.width), std::max(1.0, spec.sizeIncrement.height)};
            break;
        // A withdrawn window reads as minimized too, even when its own flag is false.
        case Attribute::minimized: value = spec.minimized || spec.withdrawn; break;
        case Attribute::fullScreen: value = spec.fullScreen; break;
        // Main is decided per process, by the window it last had active, while focused compares
        // with the one active window of the whole desktop. A background application can therefore
        // have a main window that is not focused. When no window is recorded, the comparison is
        // false.
        case Attribute::main: value = state_.process(window.pid)->lastActive == spec.number; break;
        case Attribute::focused: value = state_.active == spec.number; break;
        case Attribute::identifier:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError SimAccessibility::readApplication(std::int32_t pid, Attribute attribute, AttributeValue& value) {
    const SimProcess& owner = *state_.process(pid);
    switch (attribute) {
        case Attribute::windows: {
            std::vector<Element> list;
            // The list runs from front to back. Minimized windows stay in it; withdrawn ones are
            // left out and can be had through withdrawnWindow().
            for (std::uint32_t number : state_.frontToBack()) {
                const SimWindow& w = state_.windows.at(number);
                if (w.pid == pid && !w.spec.withdrawn) list.push_back(w.element());
            }
            value = std::move(list);
            break;
        }
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
            if (!owner.lastActive) return AXError::noValue;
            // Both attributes give the same window. lastActive has to name a window that is still
            // in the state, because at() throws for a missing one.
            value = state_.windows.at(*owner.lastActive).element();
            break;
        // False for every application while no window is active.
        case Attribute::frontmost: value = state_.active && state_.windows.at(*state_.active).pid == pid; break;
        case Attribute::title: value = owner.spec.name; break;
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::position:
        case Attribute::size:
        case Attribute::sizeStep:
        case Attribute::minimized:
        case Attribute::fullScreen:
        case Attribute::main:
        case Attribute::focused:
        case Attribute::window:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError SimAccessibility::readSystemWide(Attribute attribute, AttributeValue& value) {
    switch (attribute) {
        // Only these two go on to the code after the switch, which needs an active window for
        // both.
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: break;
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::position:
        case Attribute::size:
        case Attribute::sizeStep:
        case Attribute::minimized:
        case Attribute::fullScreen:
        case Attribute::main:
        case Attribute::focused:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost: return AXError::attributeUnsupported;
    }
    if (!state_.active) return AXError::noValue;
    const SimWindow& focused = state_.windows.at(*state_.active);
    if (attribute == Attribute::focusedApplication) {
        value = Element::application(focused.pid);
    } else {
        // The focused element is the active window itself; nothing inside a window is modelled
        // here.
        value = focused.element();
    }
    return AXError::success;
}

// Passes the same gate as a read, but does not look at readInjections: an injected read leaves
// writes as they are.
AXError SimAccessibility::setAttribute(const Element& element, Attribute attribute, const AttributeValue& value) {
    std::lock_guard lock(state_.mutex);
    if (const AXError reached = reach(element); reached != AXError::success) return reached;
    switch (element.kind) {
        case Element::Kind::systemWide: return AXError::attributeUnsupported;
        case Element::Kind::application: return setApplication(element.pid, attribute, value);
        case Element::Kind::window: return setWindow(*state_.window(element), attribute, value);
    }
    return AXError::illegalArgument;
}

// A value of the wrong type is refused before anything is recorded or changed. Moves and resizes
// are recorded in state_.requests before any refusal, so the list also shows those that failed.
// Success means the request was accepted: with a lateBy quirk the frame changes only later, and a
// read in between still gives the old one.
AXError SimAccessibility::setWindow(SimWindow& window, Attribute attribute, const AttributeValue& value) {
    const std::uint32_t number = window.spec.number;
    const SimQuirks& quirks = window.spec.quirks;
    // No window manager places a window its application hid (ICCCM 4.1.4: withdrawn).
    constexpr AXError notPlaced = AXError::cannotComplete;
    switch (attribute) {
        case Attribute::position: {
            const Point* requested = std::get_if<Point>(&value);
            if (!requested) return AXError::illegalArgument;
            state_.requests.push_back(SimRequest::move(number, *requested));
            if (window.spec.withdrawn) return notPlaced;
            // The two refusals differ in what the caller hears: `fails` returns an error,
            // `noEffect` returns success although the frame stays where it was.
            if (quirks.refuseMove == SimQuirks::MoveRefusal::fails) return AXError::cannotComplete;
            if (quirks.refuseMove == SimQuirks::MoveRefusal::noEffect) return AXError::success;
            // The window lands off by the quirk's offset: a request for (100, 50) with offset (0,
            // 20) ends at (100, 70).
            const Point landed{requested->x + quirks.moveOffset.x, requested->y + quirks.moveOffset.y};
            whenDue(quirks.lateBy, number, [landed](SimState&, SimWindow& w) {
                w.spec.frame.x = landed.x;
                w.spec.frame.y = landed.y;
            });
            break;
        }
        case Attribute::size: {
            const Size* requested = std::get_if<Size>(&value);
            if (!requested) return AXError::illegalArgument;
            state_.requests.push_back(SimRequest::resize(number, *requested));
            if (window.spec.withdrawn) return notPlaced;
            // The size is copied into the lambda because `requested` points into the caller's
            // value, which may be gone when a late effect runs. The limits are read from the
            // window at that moment, so the ones then in force apply.
            whenDue(quirks.lateBy, number, [requested = *requested](SimState&, SimWindow& w) {
                // The application's maximum and minimum sizes win, the minimum last (ICCCM
                // WM_NORMAL_HINTS).
                const Size wanted = withinMaximum(requested, w.spec.maximumSize);
                // With minimum 100, maximum 500 and step 30, a request for 520 is cut to 500 and
                // then rounded down to 100 + 13 * 30 = 490. A request for 80 is raised to 100. The
                // steps count from the minimum, so rounding down never goes below it.
                w.spec.frame.width = inSteps(std::max(wanted.width, w.spec.minimumSize.width), w.spec.minimumSize.width,
                                             w.spec.sizeIncrement.width);
                w.spec.frame.height = inSteps(std::max(wanted.height, w.spec.minimumSize.height),
                                              w.spec.minimumSize.height, w.spec.sizeIncrement.height);
            });
            break;
        }
        case Attribute::main: {
            const bool* main = std::get_if<bool>(&value);
            if (!main) return AXError::illegalArgument;
            // Writing false is accepted and changes nothing: a window stops being main only when
            // another takes its place.
            if (*main) makeMain(window);
            break;
        }
        case Attribute::minimized: {
            const bool* minimized = std::get_if<bool>(&value);
            if (!minimized) return AXError::illegalArgument;
            // Takes effect at once; lateBy delays only moves, resizes and raises.
            state_.setMinimized(window, *minimized);
            break;
        }
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::sizeStep:
        case Attribute::fullScreen:
        case Attribute::focused:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError SimAccessibility::setApplication(std::int32_t pid, Attribute attribute, const AttributeValue& value) {
    switch (attribute) {
        case Attribute::focusedWindow:
        case Attribute::mainWindow: {
            const Element* target = std::get_if<Element>(&value);
            SimWindow* window = target ? state_.window(*target) : nullptr;
            // A value that is no element and an element that names no window both end up as null
            // here. The pid check keeps an application from making another one's window its main
            // window.
            if (!window || window->pid != pid) return AXError::illegalArgument;
            makeMain(*window);
            break;
        }
        case Attribute::frontmost: {
            const bool* frontmost = std::get_if<bool>(&value);
            if (!frontmost) return AXError::illegalArgument;
            // Sending an application to the back is not simulated: false succeeds and is not
            // recorded as a request.
            if (!*frontmost) return AXError::success;
            state_.requests.push_back(SimRequest::activate(pid));
            // The application comes forward with the window it last had active.
            const SimProcess& owner = *state_.process(pid);
            std::optional<std::uint32_t> target = owner.lastActive;
            // The last active window may be missing or not visible; then the application's front
            // window is taken. If there is none either, no window is activated, yet the request
            // stays recorded and the result is success.
            if (!target || !state_.windows.at(*target).visible()) target = state_.frontWindowOf(pid);
            if (target) state_.activate(*target);
            break;
        }
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::position:
        case Attribute::size:
        case Attribute::sizeStep:
        case Attribute::minimized:
        case Attribute::fullScreen:
        case Attribute::main:
        case Attribute::focused:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: return AXError::attributeUnsupported;
    }
    return AXError::success;
}

// For the application in front, its main window is the active one, so the window is activated. For
// one in the background only lastActive changes: the active window stays, and a later write of
// frontmost brings this window forward if it is visible. The caller holds the lock.
void SimAccessibility::makeMain(SimWindow& window) {
    const bool inFront = state_.active && state_.windows.at(*state_.active).pid == window.pid;
    if (inFront) {
        state_.activate(window.spec.number);
    } else {
        state_.process(window.pid)->lastActive = window.spec.number;
    }
}

AXError SimAccessibility::performAction(const Element& element, Action action) {
    std::lock_guard lock(state_.mutex);
    if (const AXError reached = reach(element); reached != AXError::success) return reached;
    if (!element.isWindow() || action != Action::raise) return AXError::actionUnsupported;
    const SimWindow& window = *state_.window(element);
    // Recorded when asked for, not when the raise takes effect, so the list keeps the order of the
    // calls.
    state_.requests.push_back(SimRequest::raise(window.spec.number));
    const bool landsSecond = window.spec.quirks.raiseLandsSecond;
    whenDue(window.spec.quirks.lateBy, window.spec.number,
            [landsSecond](SimState& state, SimWindow& w) { state.raise(w.spec.number, landsSecond); });
    return AXError::success;
}

// Applies an effect now or after lateBy, in both cases with the mutex held. The immediate path
// uses the caller's lock and needs the window to exist. The late path takes the lock itself and
// looks the window up again by number, so the effect is dropped if the window has gone by then.
void SimAccessibility::whenDue(Duration lateBy, std::uint32_t number,
                               std::function<void(SimState&, SimWindow&)> effect) {
    if (lateBy <= Duration::zero()) {
        effect(state_, *state_.window(number));
        return;
    }
    // Captures the state and not `this`, so the state has to outlive the pending tasks. The caller
    // still holds the mutex here, so the scheduler must run the task later and not inside
    // schedule().
    scheduler_.schedule(lateBy, [&state = state_, number, effect = std::move(effect)] {
        std::lock_guard lock(state.mutex);
        if (SimWindow* window = state.window(number)) effect(state, *window);
    });
}

AXError SimAccessibility::elementAtPosition(Point point, Element& element) {
    std::lock_guard lock(state_.mutex);
    if (!state_.trusted) return AXError::apiDisabled;
    for (std::uint32_t number : state_.frontToBack()) {
        const SimWindow& candidate = state_.windows.at(number);
        // The first visible window from the front that contains the point decides. If its process
        // does not answer, the call fails instead of trying the window behind it.
        if (!candidate.visible() || !candidate.spec.frame.contains(point)) continue;
        if (!state_.process(candidate.pid)->answers) return AXError::cannotComplete;
        element = candidate.element();
        return AXError::success;
    }
    return AXError::noValue;
}

std::optional<std::uint32_t> SimAccessibility::windowNumber(const Element& window) {
    std::lock_guard lock(state_.mutex);
    // Does not go through reach(), so the number of a window is given even when its process does
    // not answer.
    const SimWindow* target = state_.trusted ? state_.window(window) : nullptr;
    if (!target || state_.windowNumbersHidden) return std::nullopt;
    return target->spec.number;
}

std::optional<Element> SimAccessibility::withdrawnWindow(std::int32_t pid, std::uint32_t number) {
    std::lock_guard lock(state_.mutex);
    const SimWindow* window = state_.trusted ? state_.window(number) : nullptr;
    // The pid has to match as well, so a number that belongs to another application's window gives
    // nothing.
    if (!window || window->pid != pid || !window->spec.withdrawn) return std::nullopt;
    return window->element();
}

bool SimAccessibility::isHiddenByItsApplication(const Element& window) {
    std::lock_guard lock(state_.mutex);
    const SimWindow* target = state_.trusted ? state_.window(window) : nullptr;
    // False also covers an unknown window and missing trust, so it does not prove that the window
    // is shown.
    return target && target->spec.withdrawn;
}

Accessibility::ObserverId SimAccessibility::observeDestroyed(const Element& window,
                                                             std::function<void(const Element&)> onDestroyed) {
    std::lock_guard lock(state_.mutex);
    // 0 tells the caller that nothing is observed: the element is no window, or reach() refused
    // it, which includes a process that does not answer.
    if (!window.isWindow() || reach(window) != AXError::success) return 0;
    const ObserverId id = state_.nextObserver++;
    state_.observers.emplace(id, SimObserver{window, std::move(onDestroyed)});
    return id;
}

void SimAccessibility::removeObserver(ObserverId id) {
    SimObserver removed;  // destroyed after the lock is released
    std::lock_guard lock(state_.mutex);
    if (const auto found = state_.observers.find(id); found != state_.observers.end()) {
        // Moved out before the erase, so the callback and what it captured live on until `removed`
        // goes. A destructor among them can then call a method that takes the mutex. An unknown
        // id, such as 0 from a refused observeDestroyed(), is ignored.
        removed = std::move(found->second);
        state_.observers.erase(found);
    }
}

}  // namespace pivora

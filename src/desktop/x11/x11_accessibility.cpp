// Attributes, actions and destroyed observers of X11 windows and applications.
#include "desktop/x11/x11_accessibility.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace pivora {
namespace {

// A text attribute's answer: its value, or noValue when the window names none.
AXError textAnswer(std::optional<std::string> text, AttributeValue& value) {
    // An empty string that is present still counts as success; only a missing one gives noValue,
    // and then value is left as it was.
    if (!text) return AXError::noValue;
    value = std::move(*text);
    return AXError::success;
}

}  // namespace

// Reads go to clients_, changes go through actions_, and the object itself keeps two records under
// mutex_: lastActive_, the last active window per pid, and observers_, the watched windows with
// their unmapped and withdrawn marks. Events and the manager's handlers update these records, and
// the attribute calls consult them. The handlers registered here capture this, so the object has
// to be alive whenever they run.
X11Accessibility::X11Accessibility(X11Connection& connection, X11Clients& clients, X11WindowActions& actions,
                                   X11Processes& processes, X11ManagerWatch& manager, MessagingTimeouts& timeouts,
                                   Clock& clock)
    : connection_(connection),
      clients_(clients),
      actions_(actions),
      processes_(processes),
      manager_(manager),
      timeouts_(timeouts),
      clock_(clock) {
    // Seeds lastActive_ with the window that is active already, for which no property change may
    // follow. Later changes reach the record through onEvent.
    recordActiveWindow();
    connection_.addEventHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
    // A handover waits for our watched windows that are shown, and withdrawals it hid are
    // told apart afterwards; the watch also settles for the first manager that runs after we
    // started without one.
    manager_.setAwaitedWindows([this] { return watchedWindows(); });
    manager_.addSettledHandler([this] {
        // While the manager is unsettled, checkUnmapped returns early and leaves the unmapped
        // marks standing. This works them off before trustChanged_ runs, so whoever reacts to it
        // finds the withdrawn marks up to date.
        checkAllUnmapped();
        trustChanged_();
    });
}

// Needs both a working connection and a running EWMH manager, so the answer can change while the
// program runs; trustChanged_ is called once the manager has settled.
bool X11Accessibility::isTrusted() { return !connection_.broken() && clients_.ewmhManagerRunning(); }

bool X11Accessibility::isLive(const Element& window) {
    const Decision read = clients_.freshRead();
    return window.isWindow() && clients_.isLiveClientOf(window.window, window.pid);
}

// Asks what isLive asks, but a failure comes back as the error that tells a window worth retrying
// from one that is gone.
AXError X11Accessibility::liveness(const Element& window) {
    const Decision read = clients_.freshRead();
    const ClientCheck::Result client = clients_.checkClient(window.window).get();
    return client.isClientOf(window.pid) ? AXError::success : notClientError(client, window);
}

// Call this only after isClientOf has failed. It gives cannotComplete while the manager is
// unsettled and the window still exists under the same owner, or when the window is withdrawn;
// otherwise the element is invalid. For example, an existing unmanaged window of pid 40 with the
// manager settled gives cannotComplete if it is watched and invalidElement if it is not.
AXError X11Accessibility::notClientError(const ClientCheck::Result& check, const Element& window) {
    const bool waiting = check.exists && check.owner == window.pid && !manager_.settled();
    return waiting || isWithdrawn(check, window) ? AXError::cannotComplete : AXError::invalidElement;
}

// Judges a check whose reply is already in and sends no request itself. The unsettled case is
// refused here because notClientError handles it separately. It takes mutex_, so it is called
// without that lock held.
bool X11Accessibility::isWithdrawn(const ClientCheck::Result& check, const Element& window) {
    if (!check.exists || check.managed || check.owner != window.pid || !manager_.settled()) return false;
    // Only a watched window is known to have been managed: a new one may be on its way to be.
    std::lock_guard lock(mutex_);
    return std::any_of(observers_.begin(), observers_.end(),
                       [&window](const auto& entry) { return entry.second.window.window == window.window; });
}

// Unlike isWithdrawn, this needs no observer: it reads WM_STATE in place of the record that the
// window was once managed. observeDestroyed depends on that, since it asks before its observer is
// registered.
bool X11Accessibility::isWithdrawnNow(const Element& window) {
    if (!window.isWindow() || connection_.broken() || !manager_.settled()) return false;
    const Decision read = clients_.freshRead();
    ClientCheck check = clients_.checkClientNow(window.window);
    const std::optional<WmState> state = clients_.wmState(window.window);
    const ClientCheck::Result client = check.get();
    // A state a manager set and did not take back: its window, not a hidden one.
    const bool managersState = state == WmState::normal || state == WmState::iconic;
    // An absent state and a withdrawn one both pass. An iconic window that is momentarily not
    // managed does not, so a minimized window is not mistaken for one its application hid.
    return client.exists && !client.managed && client.owner == window.pid && !managersState;
}

// The element is built from the caller's pid and number first, and handed back only if that window
// exists, belongs to that pid and is withdrawn at this moment.
std::optional<Element> X11Accessibility::withdrawnWindow(std::int32_t pid, std::uint32_t number) {
    const Element window = Element::forWindow(pid, number);
    if (!isWithdrawnNow(window)) return std::nullopt;
    return window;
}

// The time starts to run when this is called: with a timeout of 1.5 seconds and the clock at 10,
// the deadline is 11.5. Callers therefore take it after their checks, so that those round trips do
// not use up the action's time.
SteadyTime X11Accessibility::deadlineFor(std::int32_t pid) { return clock_.now() + seconds(timeouts_.forPid(pid)); }

AXError X11Accessibility::copyAttribute(const Element& element, Attribute attribute, AttributeValue& value) {
    const Decision read = clients_.freshRead();
    if (connection_.broken()) return AXError::cannotComplete;
    switch (element.kind) {
        case Element::Kind::systemWide: return copySystemWide(attribute, value);
        case Element::Kind::application: return copyApplication(element.pid, attribute, value);
        case Element::Kind::window: return copyWindow(element, attribute, value);
    }
    // Reached only if kind holds none of the enumerators. The switch has no default, which lets
    // the compiler warn when a new kind is added.
    return AXError::illegalArgument;
}

AXError X11Accessibility::copySystemWide(Attribute attribute, AttributeValue& value) {
    switch (attribute) {
        case Attribute::focusedApplication:
        // The two supported attributes leave the switch and share the lookup below; the rest
        // return before a request is made.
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
    const auto active = clients_.activeWindow();
    const auto pid = active ? clients_.pidOf(*active) : std::nullopt;
    // Covers both no active window and an active window without a known pid. Past this line active
    // is known to hold a value, which the next statement relies on.
    if (!pid) return AXError::noValue;
    // The focused element is the active window itself; nothing finer than a window is answered
    // here.
    value = attribute == Attribute::focusedApplication ? Element::application(*pid) : Element::forWindow(*pid, *active);
    return AXError::success;
}

AXError X11Accessibility::copyApplication(std::int32_t pid, Attribute attribute, AttributeValue& value) {
    // Only ESRCH, no such process, makes the element invalid. Another error, such as EPERM for a
    // process of another user, still means that the process exists.
    if (processes_.signalZero(pid) == ESRCH) return AXError::invalidElement;
    switch (attribute) {
        case Attribute::windows: {
            const auto windows = clients_.windowsOf(pid);
            // A list that could not be read is an error, whereas an application without windows
            // succeeds with an empty vector.
            if (!windows) return AXError::cannotComplete;
            std::vector<Element> elements;
            for (const ClientFacts& client : *windows) elements.push_back(Element::forWindow(pid, client.window));
            value = std::move(elements);
            return AXError::success;
        }
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::focusedUIElement: {
            // The three attributes share one answer, so an application's focused window, main
            // window and focused element cannot differ by the rule used to find them.
            const auto window = mainWindowOf(pid);
            if (!window) return AXError::noValue;
            value = Element::forWindow(pid, *window);
            return AXError::success;
        }
        case Attribute::frontmost: {
            const auto active = clients_.activeWindow();
            // The comparison is between an optional pid and a plain one, so an active window of
            // unknown owner gives false, not an error.
            value = active.has_value() && clients_.pidOf(*active) == pid;
            return AXError::success;
        }
        case Attribute::title: value = processes_.name(pid); return AXError::success;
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
        case Attribute::focusedApplication: break;
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::copyWindow(const Element& window, Attribute attribute, AttributeValue& value) {
    // The liveness check travels with the attribute's own requests: one round trip for both.
    ClientCheck check = clients_.checkClient(window.window);
    // The attribute is read before it is known whether the window is still the element's. The
    // result therefore waits in read, and value is written only once answer() has seen the check.
    WindowRead read = readWindow(window, attribute);
    return answer(window, check.get(), attribute, read, value);
}

// Joins a read with its check. A live client gets the read as it stands. A window that is neither
// live nor withdrawn gets the error from notClientError. A withdrawn one has its state attributes
// worked out again, while title, role and the others that carry no state keep what was read.
AXError X11Accessibility::answer(const Element& window, const ClientCheck::Result& check, Attribute attribute,
                                 WindowRead& read, AttributeValue& value) {
    if (!check.isClientOf(window.pid)) {
        if (!isWithdrawn(check, window)) return notClientError(check, window);
        // The value in read came from the raw state, so it is dropped and computed afresh from the
        // state that asWithdrawn returns.
        if (read.state) return stateAttribute(asWithdrawn(*read.state), attribute, value);
    }
    if (read.error == AXError::success) value = std::move(read.value);
    return read.error;
}

std::vector<AttributeRead> X11Accessibility::copyAttributes(const Element& element,
                                                            const std::vector<Attribute>& attributes) {
    const Decision read = clients_.freshRead();
    // An empty list passes this test too: a window then costs one check and gets an empty result.
    const bool fromState = std::ranges::all_of(attributes, [](Attribute name) { return isStateAttribute(name); });
    if (!element.isWindow() || !fromState || connection_.broken()) {
        return Accessibility::copyAttributes(element, attributes);
    }
    // The check and every attribute in one round trip.
    ClientCheck check = clients_.checkClient(element.window);
    // One state serves the whole list, so position and size in the same answer come from the same
    // read.
    WindowState state = clients_.windowState(element.window);
    const ClientCheck::Result client = check.get();
    const bool withdrawn = isWithdrawn(client, element);
    // Has to happen before the loop, which takes its values from state. answer() makes the same
    // adjustment for single reads.
    if (withdrawn) state = asWithdrawn(state);
    const bool owned = client.isClientOf(element.pid) || withdrawn;
    std::vector<AttributeRead> reads(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        // Each slot carries its own error: for an owned window without a frame, role can succeed
        // while position fails. If the window is not owned, the whole list gets the same kind of
        // answer from notClientError.
        reads[i].error = owned ? stateAttribute(state, attributes[i], reads[i].value) : notClientError(client, element);
    }
    return reads;
}

std::vector<AttributeRead> X11Accessibility::copyAttributeOfEach(const std::vector<Element>& elements,
                                                                 Attribute attribute) {
    const Decision read = clients_.freshRead();
    // One element that is not a window sends the whole list to the base class, because the checks
    // below are made by XID.
    if (connection_.broken() || !std::ranges::all_of(elements, &Element::isWindow)) {
        return Accessibility::copyAttributeOfEach(elements, attribute);
    }
    // Every window's check goes out before the first reply is read.
    std::vector<ClientCheck> checks;
    checks.reserve(elements.size());
    for (const Element& window : elements) checks.push_back(clients_.checkClient(window.window));
    std::vector<AttributeRead> reads(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        WindowRead read = readWindow(elements[i], attribute);
        // Result i belongs to element i, and a window that has gone fails in its own slot without
        // ending the loop.
        reads[i].error = answer(elements[i], checks[i].get(), attribute, read, reads[i].value);
    }
    return reads;
}

// Has to list the same attributes that stateAttribute answers. One listed here but not handled
// there would come back as unsupported instead of being read by readOther. The missing default
// lets the compiler point at both switches when an attribute is added.
bool X11Accessibility::isStateAttribute(Attribute attribute) {
    switch (attribute) {
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::position:
        case Attribute::size:
        case Attribute::minimized:
        case Attribute::fullScreen: return true;
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::sizeStep:
        case Attribute::main:
        case Attribute::focused:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: break;
    }
    return false;
}

AXError X11Accessibility::stateAttribute(const WindowState& state, Attribute attribute, AttributeValue& value) {
    switch (attribute) {
        case Attribute::role: value = std::string(roles::window); break;
        case Attribute::subrole:
            // There are just two subroles here: whatever is not marked standard is reported as a
            // dialog.
            value = std::string(state.standard ? subroles::standardWindow : subroles::dialog);
            break;
        case Attribute::position:
            // Without a frame there is no geometry to give, and value stays untouched. The other
            // state attributes do not need the frame and still succeed.
            if (!state.frame) return AXError::invalidElement;
            value = state.frame->origin();
            break;
        case Attribute::size:
            if (!state.frame) return AXError::invalidElement;
            value = state.frame->size();
            break;
        case Attribute::minimized: value = state.minimized; break;
        case Attribute::fullScreen: value = state.fullscreen; break;
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::sizeStep:
        case Attribute::main:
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

X11Accessibility::WindowRead X11Accessibility::readWindow(const Element& window, Attribute attribute) {
    WindowRead read;
    if (attribute == Attribute::role) {
        // state stays unset here on purpose for answer(): a withdrawn window then keeps this role
        // and is not computed again.
        read.error = stateAttribute({}, attribute, read.value);  // needs no request
    } else if (isStateAttribute(attribute)) {
        // The whole state is kept beside the value, since answer() needs it again if the window
        // turns out to be withdrawn.
        read.state = clients_.windowState(window.window);
        read.error = stateAttribute(*read.state, attribute, read.value);
    } else {
        read.error = readOther(window, attribute, read.value);
    }
    return read;
}

AXError X11Accessibility::readOther(const Element& window, Attribute attribute, AttributeValue& value) {
    const xcb_window_t xid = window.window;
    switch (attribute) {
        case Attribute::title: return textAnswer(clients_.title(xid), value);
        case Attribute::identifier: return textAnswer(clients_.windowRole(xid), value);
        case Attribute::windowClass: return textAnswer(clients_.windowClass(xid), value);
        case Attribute::windowInstance: return textAnswer(clients_.windowInstance(xid), value);
        case Attribute::sizeStep: {
            const ClientSize step = clients_.sizeHints(xid).step();
            value = Size{double(step.width), double(step.height)};
            break;
        }
        // Both this and the next case compare an optional with the XID, so when there is no main
        // or active window the answer is false, with success.
        case Attribute::main: value = mainWindowOf(window.pid) == xid; break;
        case Attribute::focused: value = clients_.activeWindow() == xid; break;
        // Hands back the element itself without a request; it still reaches the caller only if
        // answer() accepts the window's check.
        case Attribute::window: value = window; break;
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::position:
        case Attribute::size:
        case Attribute::minimized:
        case Attribute::fullScreen:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError X11Accessibility::setAttribute(const Element& element, Attribute attribute, const AttributeValue& value) {
    const Decision read = clients_.freshRead();
    if (connection_.broken()) return AXError::cannotComplete;
    switch (element.kind) {
        case Element::Kind::systemWide: return AXError::attributeUnsupported;
        case Element::Kind::application: return setApplication(element.pid, attribute, value);
        case Element::Kind::window: return setWindow(element, attribute, value);
    }
    return AXError::illegalArgument;
}

AXError X11Accessibility::setApplication(std::int32_t pid, Attribute attribute, const AttributeValue& value) {
    if (processes_.signalZero(pid) == ESRCH) return AXError::invalidElement;
    switch (attribute) {
        case Attribute::focusedWindow:
        case Attribute::mainWindow: {
            const Element* window = std::get_if<Element>(&value);
            // A value of another type, an element that is not a window and a window of another pid
            // are all turned down before makeMain records anything.
            if (!window || !window->isWindow() || window->pid != pid) return AXError::illegalArgument;
            return makeMain(*window);
        }
        case Attribute::frontmost: {
            const bool* frontmost = std::get_if<bool>(&value);
            // Only true can be set: an application comes to the front by activating one of its
            // windows, and false names no window that should take its place.
            if (!frontmost || !*frontmost) return AXError::illegalArgument;
            const auto window = mainWindowOf(pid);
            // An application without a window that mainWindowOf can find has nothing to activate.
            if (!window) return AXError::cannotComplete;
            return actions_.activate(*window, deadlineFor(pid)) ? AXError::success : AXError::cannotComplete;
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
        case Attribute::focusedUIElement: break;
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::setWindow(const Element& window, Attribute attribute, const AttributeValue& value) {
    if (attribute == Attribute::main) {
        // makeMain checks the window itself, in the round trip of its own read.
        const bool* main = std::get_if<bool>(&value);
        if (main && *main) return makeMain(window);
        // For false or a value that is not a bool, the window is checked first, so a window that
        // is gone reports its own error and not a bad argument.
        const AXError notLive = liveness(window);
        return notLive == AXError::success ? AXError::illegalArgument : notLive;
    }
    if (const AXError notLive = liveness(window); notLive != AXError::success) return notLive;
    // Taken after liveness, whose round trip would otherwise shorten the time left for the action.
    const SteadyTime deadline = deadlineFor(window.pid);
    const auto done = [](bool ok) { return ok ? AXError::success : AXError::cannotComplete; };
    switch (attribute) {
        case Attribute::position: {
            const Point* origin = std::get_if<Point>(&value);
            // NaN and infinity are refused, but negative coordinates are accepted. The nullopt in
            // the call below stands for the size, which this attribute does not set.
            if (!origin || !std::isfinite(origin->x) || !std::isfinite(origin->y)) return AXError::illegalArgument;
            return done(actions_.moveResize(window.window, *origin, std::nullopt, deadline));
        }
        case Attribute::size: {
            const Size* size = std::get_if<Size>(&value);
            // Written as a negated test so that NaN fails it too, since comparisons with NaN are
            // false. A size of 0 by 300 is refused here, and an infinite width, which does pass
            // the first test, by isfinite.
            if (!size || !(size->width > 0 && size->height > 0) || !std::isfinite(size->width) ||
                !std::isfinite(size->height)) {
                return AXError::illegalArgument;
            }
            return done(actions_.moveResize(window.window, std::nullopt, *size, deadline));
        }
        case Attribute::minimized: {
            const bool* minimized = std::get_if<bool>(&value);
            if (!minimized) return AXError::illegalArgument;
            return done(*minimized ? actions_.iconify(window.window, deadline)
                                   : actions_.deiconify(window.window, deadline));
        }
        case Attribute::focused: {
            // Keyboard focus on X is the active window: this activates it.
            const bool* focused = std::get_if<bool>(&value);
            if (!focused || !*focused) return AXError::illegalArgument;
            {
                // The window is recorded before the activation, and the record stays even if that
                // fails; mainWindowOf can then still answer with it. The inner block releases
                // mutex_ before the call into actions_.
                std::lock_guard lock(mutex_);
                lastActive_[window.pid] = window.window;
            }
            return done(actions_.activate(window.window, deadline));
        }
        case Attribute::main:  // set above, before the window's check
        case Attribute::role:
        case Attribute::subrole:
        case Attribute::title:
        case Attribute::identifier:
        case Attribute::windowClass:
        case Attribute::windowInstance:
        case Attribute::sizeStep:
        case Attribute::fullScreen:
        case Attribute::window:
        case Attribute::windows:
        case Attribute::focusedWindow:
        case Attribute::mainWindow:
        case Attribute::frontmost:
        case Attribute::focusedApplication:
        case Attribute::focusedUIElement: break;
    }
    return AXError::attributeUnsupported;
}

// Makes the window its application's main one by recording it, and moves the focus only if the
// application has it already. Say pid 40 owns A and B: with A active, making B main requests B's
// activation. With a window of pid 50 active, only the record changes, and mainWindowOf(40)
// answers B for as long as B stays a managed client of 40.
AXError X11Accessibility::makeMain(const Element& window) {
    ClientCheck check = clients_.checkClient(window.window);
    const auto active = clients_.activeWindow();
    const ClientCheck::Result client = check.get();
    if (!client.isClientOf(window.pid)) return notClientError(client, window);
    {
        // Comes after the check, so a window that belongs to another process is not recorded under
        // this pid.
        std::lock_guard lock(mutex_);
        lastActive_[window.pid] = window.window;
    }
    // No active window, an active window of another or unknown owner, and this window being active
    // already all need no request. An unknown owner counts as different because an empty optional
    // is unequal to a pid.
    if (!active || clients_.pidOf(*active) != window.pid || *active == window.window) return AXError::success;
    // Its application has the focus in another window: this one takes it. Sent, not awaited,
    // as an application's activation is: the caller judges the effect when it needs it.
    return actions_.requestActivation(window.window, deadlineFor(window.pid)) ? AXError::success
                                                                              : AXError::cannotComplete;
}

// Tries three sources in turn: the active window if the pid owns it, then the window recorded in
// lastActive_, then the frontmost one. The result can still be empty. It locks mutex_ itself, so
// call it without the lock.
std::optional<xcb_window_t> X11Accessibility::mainWindowOf(std::int32_t pid) {
    std::optional<xcb_window_t> recorded;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = lastActive_.find(pid); found != lastActive_.end()) recorded = found->second;
    }
    std::optional<ClientCheck> check;
    // Sent before the active window is read, although the reply is needed only if that window
    // belongs to someone else.
    if (recorded) check.emplace(clients_.checkClient(*recorded));
    // The active window is read fresh: the record follows it through an event that comes
    // over the other connection and may still be on its way.
    const std::optional<xcb_window_t> active = clients_.activeWindow();
    if (active && clients_.pidOf(*active) == pid) return active;
    if (check) {
        const ClientCheck::Result client = check->get();
        // The record may be out of date: its window can have been withdrawn, or its XID can now
        // belong to another client. It counts only while it is managed and has the same owner.
        if (client.managed && client.owner == pid) return recorded;
    }
    return clients_.frontWindowOf(pid);
}

AXError X11Accessibility::performAction(const Element& element, Action action) {
    const Decision read = clients_.freshRead();
    if (action != Action::raise || !element.isWindow()) return AXError::actionUnsupported;
    // The check and the frame lookup share one round trip before anything is sent.
    ClientCheck check = clients_.checkClient(element.window);
    FrameLookup lookup = clients_.lookUpFrame(element.window);
    const std::optional<xcb_window_t> frame = lookup.get();
    const ClientCheck::Result client = check.get();
    // The client check is judged before the frame, so a window that is gone gives notClientError's
    // answer and not the cannotComplete meant for a live client without a frame.
    if (!client.isClientOf(element.pid)) return notClientError(client, element);
    if (!frame) return AXError::cannotComplete;
    return actions_.raise(element.window, *frame, deadlineFor(element.pid)) ? AXError::success
                                                                            : AXError::cannotComplete;
}

AXError X11Accessibility::elementAtPosition(Point point, Element& element) {
    const Decision read = clients_.freshRead();
    const auto stacking = clients_.stackingFrontFirst();
    if (!stacking) return AXError::cannotComplete;
    // The first match wins, which is the topmost window only because the list runs front to back.
    // If two windows cover the point, the one behind is not looked at.
    for (const ClientFacts& client : clients_.facts(*stacking)) {
        if (!client.viewable || client.hidden || !client.frame || !client.frame->contains(point)) continue;
        // Ends the search instead of going on: a window further back is covered at this point and
        // would be the wrong answer.
        if (!client.pid) return AXError::noValue;  // the window there belongs to nobody we can name
        element = Element::forWindow(*client.pid, client.window);
        return AXError::success;
    }
    return AXError::noValue;
}

void X11Accessibility::setMessagingTimeout(const Element& element, double seconds) {
    if (element.kind == Element::Kind::systemWide) {
        timeouts_.setDefault(seconds);
    } else {
        // A window element sets the timeout for its whole process, because deadlineFor looks it up
        // by pid alone.
        timeouts_.setForPid(element.pid, seconds);
    }
}

std::optional<std::uint32_t> X11Accessibility::windowNumber(const Element& window) {
    const Decision read = clients_.freshRead();
    // A withdrawn window gets no number here, as isLive accepts only managed clients;
    // withdrawnWindow is the call that finds those.
    if (!isLive(window)) return std::nullopt;
    return window.window;
}

std::vector<std::optional<std::uint32_t>> X11Accessibility::windowNumbers(const std::vector<Element>& windows) {
    const Decision read = clients_.freshRead();
    // The number is the client's XID: only whether each is still the element's is asked,
    // every check in flight before the first reply is read.
    std::vector<std::optional<ClientCheck>> checks;
    checks.reserve(windows.size());
    for (const Element& window : windows) {
        if (window.isWindow()) {
            checks.emplace_back(clients_.checkClient(window.window));
        } else {
            // The empty entry keeps checks in step with windows, so that index i means the same
            // element in both, and its number stays nullopt.
            checks.emplace_back();
        }
    }
    std::vector<std::optional<std::uint32_t>> numbers(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (checks[i] && checks[i]->get().isClientOf(windows[i].pid)) numbers[i] = windows[i].window;
    }
    return numbers;
}

// Returns 0 when nothing is being watched, either because the window is not there or because it
// could not be selected; onDestroyed is not called in that case. Otherwise the id stands for one
// notice on DestroyNotify. A withdrawal does not fire it; it only marks the observer.
Accessibility::ObserverId X11Accessibility::observeDestroyed(const Element& window,
                                                             std::function<void(const Element&)> onDestroyed) {
    // A window hidden when it is first watched (by a launch after its application hid it)
    // is as much there as one hidden while watched.
    const auto isThere = [this, &window] { return isLive(window) || isWithdrawnNow(window); };
    if (!isThere()) return 0;
    ObserverId id = 0;
    {
        // The lock covers just the insertion. The requests that follow run without it, so that
        // events can reach the new entry in the meantime.
        std::lock_guard lock(mutex_);
        id = nextObserver_++;
        observers_.emplace(id, Observer{window, std::move(onDestroyed)});
    }
    // Registered first, then selected, then checked again: an unmap or destroy between
    // the first check and the selection is not missed.
    const bool selected = connection_.watchWindow(window.window);
    const bool live = selected && isLive(window);
    const bool withdrawn = selected && !live && isWithdrawnNow(window);
    std::lock_guard lock(mutex_);
    // Looked up again because fire() or removeObserver() may have erased the entry while the lock
    // was free.
    const auto observer = observers_.find(id);
    if (!live && !withdrawn) {
        // Already fired: the callback has its notice, so the id stands.
        if (observer == observers_.end()) return id;
        observers_.erase(observer);
        return 0;
    }
    // An observer that starts on a hidden window is marked at once, which keeps it out of
    // watchedWindows: a manager handover must not wait for it.
    if (observer != observers_.end()) observer->second.withdrawn = withdrawn;
    return id;
}

// An id that is unknown, or whose notice has already been given, is ignored. A callback that
// fire() has already taken out of observers_ still runs.
void X11Accessibility::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void X11Accessibility::onEvent(const xcb_generic_event_t& event) {
    const X11Atoms& atoms = connection_.atoms();
    // The top bit marks an event sent by a client. Removing it brings the synthetic UnmapNotify,
    // 146, into the same case as the real one, 18.
    switch (event.response_type & 0x7F) {
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            // Done before fire(), so a callback that asks for the application's main window no
            // longer starts from the destroyed one.
            forgetActive(window);
            fire(window);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            // ICCCM 4.1.4: a client withdraws by unmapping (also with a synthetic
            // UnmapNotify to root); the window manager then drops WM_STATE or sets it
            // Withdrawn and takes it off _NET_CLIENT_LIST. Iconic windows unmap too.
            const xcb_window_t window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
            bool watched = false;
            {
                std::lock_guard lock(mutex_);
                for (auto& [id, observer] : observers_) {
                    // Only notes that the window was unmapped, which alone does not tell a
                    // withdrawal from iconifying. The mark stays until checkUnmapped confirms a
                    // withdrawal or the window is mapped again.
                    if (observer.window.window == window) observer.unmapped = watched = true;
                }
            }
            // Called after the block above because checkUnmapped locks mutex_ itself.
            if (watched) checkUnmapped(window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
            std::lock_guard lock(mutex_);
            for (auto& [id, observer] : observers_) {
                // Clearing both marks makes it an ordinary shown window again: pending checks skip
                // it and watchedWindows lists it once more.
                if (observer.window.window == window) observer.unmapped = observer.withdrawn = false;
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == connection_.root() && notify.atom == atoms.netActiveWindow) {
                recordActiveWindow();
            } else if (notify.window == connection_.root() && notify.atom == atoms.netClientList) {
                // The list and WM_STATE may change after the unmap, when the first check came too
                // early. Both changes therefore ask again, and checkUnmapped ignores windows that
                // are not marked.
                checkAllUnmapped();
            } else if (notify.atom == atoms.wmState) {
                checkUnmapped(notify.window);
            } else if (notify.atom == XCB_ATOM_WM_CLASS) {
                // The mirror, whose handler ran first, holds the new class already.
                if (const auto pid = clients_.pidOf(notify.window))
                    classChanged_(Element::forWindow(*pid, notify.window));
            }
            break;
        }
        default: break;
    }
}

// If there is no active window or its pid is unknown, the old records stay. There is one entry per
// pid: after pid 40 activates A and pid 50 activates C, the map holds both, so 40 keeps A as its
// main window while in the background.
void X11Accessibility::recordActiveWindow() {
    const auto active = clients_.activeWindow();
    if (!active) return;
    const auto pid = clients_.pidOf(*active);
    if (!pid) return;
    std::lock_guard lock(mutex_);
    lastActive_[*pid] = *active;
}

void X11Accessibility::forgetActive(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    // Searches by window because a destroyed window's pid is not at hand here; the map is keyed by
    // pid.
    std::erase_if(lastActive_, [window](const auto& entry) { return entry.second == window; });
}

void X11Accessibility::checkAllUnmapped() {
    // The windows are collected first and checked after the lock is released, since checkUnmapped
    // takes mutex_ again and sends requests.
    std::vector<xcb_window_t> pending;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : observers_) {
            if (observer.unmapped) pending.push_back(observer.window.window);
        }
    }
    std::sort(pending.begin(), pending.end());
    // unique removes only neighbours, hence the sort. Two observers of window 9 and one of 4 give
    // {9, 4, 9}, then {4, 9}, and window 9 is asked about once.
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    for (const xcb_window_t window : pending) checkUnmapped(window);
}

// Returns a copy made under the lock. A window with two observers is listed twice.
std::vector<xcb_window_t> X11Accessibility::watchedWindows() {
    std::lock_guard lock(mutex_);
    std::vector<xcb_window_t> windows;
    // A withdrawn window is no manager's to take back.
    for (const auto& [id, observer] : observers_) {
        if (!observer.withdrawn) windows.push_back(observer.window.window);
    }
    return windows;
}

// Turns the unmapped mark into withdrawn once the server confirms it. Each early return leaves the
// mark in place, so a later event or the settled handler can try again.
void X11Accessibility::checkUnmapped(xcb_window_t window) {
    // A manager letting go of its windows unmaps them too: ask again once it has settled.
    if (!manager_.settled()) return;
    {
        std::lock_guard lock(mutex_);
        const bool pending = std::any_of(observers_.begin(), observers_.end(), [window](const auto& entry) {
            return entry.second.unmapped && entry.second.window.window == window;
        });
        // Most WM_STATE changes concern windows that are not marked, and this spares them the
        // request below.
        if (!pending) return;
    }
    if (!clients_.isWithdrawnNow(window)) return;
    // Its application may map it again with the same number: only DestroyNotify ends it.
    std::lock_guard lock(mutex_);
    // Marks every observer of the window, as the withdrawal is a fact about the window and not
    // about one observer.
    for (auto& [id, observer] : observers_) {
        if (observer.window.window == window) {
            observer.unmapped = false;
            observer.withdrawn = true;
        }
    }
}

// Takes the window's observers out under the lock and calls them once it is released, so a
// callback may itself add or remove observers. Since the entries are erased first, an observer
// gets its notice at most once.
void X11Accessibility::fire(xcb_window_t window) {
    std::vector<std::pair<Element, std::function<void(const Element&)>>> due;
    {
        std::lock_guard lock(mutex_);
        for (auto entry = observers_.begin(); entry != observers_.end();) {
            if (entry->second.window.window == window) {
                due.emplace_back(entry->second.window, std::move(entry->second.onDestroyed));
                // erase returns the next entry, which is why the step forward is in the other
                // branch only.
                entry = observers_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (const auto& [element, onDestroyed] : due) onDestroyed(element);
}

}  // namespace pivora

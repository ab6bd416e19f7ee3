// The control API of the simulated desktop.
#include "desktop/sim/sim_desktop.h"

namespace pivora {

SimDesktop::SimDesktop() : accessibility_(state_, clock_), windowList_(state_), processes_(state_), displays_(state_) {}

bool SimDesktop::addProcess(SimProcessSpec spec) {
    std::lock_guard lock(state_.mutex);
    const std::int32_t pid = spec.pid;
    return state_.processes.try_emplace(pid, SimProcess{std::move(spec), true, std::nullopt}).second;
}

void SimDesktop::exitProcess(std::int32_t pid) {
    std::vector<SimState::Notification> calls;
    {
        std::lock_guard lock(state_.mutex);
        if (!state_.process(pid)) return;
        std::vector<std::uint32_t> owned;
        for (const auto& [number, window] : state_.windows) {
            if (window.pid == pid) owned.push_back(number);
        }
        for (std::uint32_t number : owned) {
            auto destroyed = state_.destroy(number);
            calls.insert(calls.end(), std::make_move_iterator(destroyed.begin()),
                         std::make_move_iterator(destroyed.end()));
        }
        state_.processes.erase(pid);
    }
    notify(calls);
    workspace_.processExited(pid);
}

void SimDesktop::setSignalZeroResult(std::int32_t pid, std::optional<int> errnoValue) {
    std::lock_guard lock(state_.mutex);
    if (errnoValue) {
        state_.signalZeroResults[pid] = *errnoValue;
    } else {
        state_.signalZeroResults.erase(pid);
    }
}

void SimDesktop::setAnswering(std::int32_t pid, bool answering) {
    std::lock_guard lock(state_.mutex);
    if (SimProcess* process = state_.process(pid)) process->answers = answering;
}

void SimDesktop::setOwnPid(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    state_.ownPid = pid;
}

std::uint32_t SimDesktop::addWindow(std::int32_t pid, SimWindowSpec spec) {
    std::lock_guard lock(state_.mutex);
    if (!state_.process(pid)) return 0;
    if (spec.number == 0) {
        while (state_.window(state_.nextNumber)) ++state_.nextNumber;
        spec.number = state_.nextNumber++;
    } else if (state_.window(spec.number)) {
        return 0;
    }
    const std::uint32_t number = spec.number;
    state_.windows.emplace(number, SimWindow{std::move(spec), pid, state_.nextHandle++});
    state_.stacking.insert(state_.stacking.begin(), number);
    return number;
}

Element SimDesktop::windowElement(std::uint32_t number) {
    std::lock_guard lock(state_.mutex);
    const SimWindow* window = state_.window(number);
    return window ? window->element() : Element::forWindow(0, 0);
}

std::optional<SimWindowSpec> SimDesktop::window(std::uint32_t number) {
    std::lock_guard lock(state_.mutex);
    const SimWindow* window = state_.window(number);
    if (!window) return std::nullopt;
    return window->spec;
}

void SimDesktop::close(std::uint32_t number) {
    std::vector<SimState::Notification> calls;
    {
        std::lock_guard lock(state_.mutex);
        calls = state_.destroy(number);
        std::erase_if(state_.unmanaged, [number](const WindowInfo& window) { return window.number == number; });
    }
    notify(calls);
}

void SimDesktop::editWindow(std::uint32_t number, const std::function<void(SimWindow&)>& edit) {
    std::lock_guard lock(state_.mutex);
    if (SimWindow* window = state_.window(number)) edit(*window);
}

void SimDesktop::retitle(std::uint32_t number, std::string title) {
    editWindow(number, [&](SimWindow& w) { w.spec.title = std::move(title); });
}

void SimDesktop::setWindowClass(std::uint32_t number, std::string windowClass) {
    editWindow(number, [&](SimWindow& w) { w.spec.windowClass = std::move(windowClass); });
    accessibility_.windowClassChanged(windowElement(number));
}

void SimDesktop::move(std::uint32_t number, Rect frame) {
    editWindow(number, [&](SimWindow& w) { w.spec.frame = frame; });
}

void SimDesktop::setMinimized(std::uint32_t number, bool minimized) {
    editWindow(number, [&](SimWindow& w) { state_.setMinimized(w, minimized); });
}

void SimDesktop::setWithdrawn(std::uint32_t number, bool withdrawn) {
    editWindow(number, [&](SimWindow& w) { w.spec.withdrawn = withdrawn; });
}

void SimDesktop::setFullScreen(std::uint32_t number, bool fullScreen) {
    editWindow(number, [&](SimWindow& w) { w.spec.fullScreen = fullScreen; });
}

void SimDesktop::setQuirks(std::uint32_t number, SimQuirks quirks) {
    editWindow(number, [&](SimWindow& w) { w.spec.quirks = quirks; });
}

void SimDesktop::raise(std::uint32_t number) {
    std::lock_guard lock(state_.mutex);
    state_.raise(number, false);
}

void SimDesktop::activate(std::uint32_t number) {
    std::lock_guard lock(state_.mutex);
    state_.activate(number);
}

std::optional<std::uint32_t> SimDesktop::activeWindow() {
    std::lock_guard lock(state_.mutex);
    return state_.active;
}

std::vector<std::uint32_t> SimDesktop::stacking() {
    std::lock_guard lock(state_.mutex);
    return state_.frontToBack();
}

Element SimDesktop::renewElement(std::uint32_t number) {
    std::vector<SimState::Notification> dropped;  // destroyed unfired, after the lock is released
    std::lock_guard lock(state_.mutex);
    SimWindow* window = state_.window(number);
    if (!window) return Element::forWindow(0, 0);
    dropped = state_.renewElement(*window);
    return window->element();
}

void SimDesktop::setWindowNumbersHidden(bool hidden) {
    std::lock_guard lock(state_.mutex);
    state_.windowNumbersHidden = hidden;
}

void SimDesktop::setTrusted(bool trusted) {
    {
        std::lock_guard lock(state_.mutex);
        state_.trusted = trusted;
    }
    if (trusted) accessibility_.trustGranted();
}

void SimDesktop::failRead(const Element& element, Attribute attribute, AXError error) {
    std::lock_guard lock(state_.mutex);
    state_.readInjections[element][attribute] = error;
}

void SimDesktop::overrideRead(const Element& element, Attribute attribute, AttributeValue value) {
    std::lock_guard lock(state_.mutex);
    state_.readInjections[element][attribute] = std::move(value);
}

void SimDesktop::clearRead(const Element& element, Attribute attribute) {
    std::lock_guard lock(state_.mutex);
    if (const auto found = state_.readInjections.find(element); found != state_.readInjections.end())
        found->second.erase(attribute);
}

std::uint32_t SimDesktop::showUnmanagedWindow(std::int32_t pid, Rect frame, std::int64_t layer) {
    std::lock_guard lock(state_.mutex);
    while (state_.window(state_.nextNumber)) ++state_.nextNumber;
    const std::uint32_t number = state_.nextNumber++;
    state_.unmanaged.insert(state_.unmanaged.begin(), {number, pid, layer, frame, std::nullopt, true});
    return number;
}

void SimDesktop::setWindowManager(std::optional<WindowManagerFacts> manager) {
    std::lock_guard lock(state_.mutex);
    state_.windowManager = std::move(manager);
}

void SimDesktop::setWindowListAvailable(bool available) {
    std::lock_guard lock(state_.mutex);
    state_.windowListAvailable = available;
}

void SimDesktop::setManagerAnswers(bool answers) {
    std::lock_guard lock(state_.mutex);
    state_.managerAnswers = answers;
}

void SimDesktop::setDisplays(std::vector<DisplayFacts> displays) {
    std::lock_guard lock(state_.mutex);
    state_.displays = std::move(displays);
}

int SimDesktop::windowListCopies() {
    std::lock_guard lock(state_.mutex);
    return state_.windowListCopies;
}

std::vector<SimRequest> SimDesktop::requests() {
    std::lock_guard lock(state_.mutex);
    return state_.requests;
}

void SimDesktop::clearRequests() {
    std::lock_guard lock(state_.mutex);
    state_.requests.clear();
}

void SimDesktop::notify(const std::vector<SimState::Notification>& calls) {
    for (const auto& call : calls) call();
}

}  // namespace pivora

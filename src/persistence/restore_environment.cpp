// The live builder of the facts identity proofs read.
#include "persistence/restore_environment.h"

#include <algorithm>
#include <set>

#include "display/display_registry.h"
#include "log/log.h"
#include "persistence/process_start_time.h"
#include "persistence/registration_matcher.h"
#include "worker/ax.h"
#include "worker/rect.h"

namespace pivora {

namespace {

constexpr double applicationTimeout = 0.5;  // seconds; a hung application must not stall a proof

// Keeps a list that could not be read (nothing) apart from one that holds no windows (an empty
// vector). live() needs the difference for cgListUnavailable.
std::optional<std::vector<CGWindowFact>> readWindowList(WindowList& windowList) {
    return CGWindowFact::parse(windowList.copyWindowInfo(WindowListOption::all));
}

}  // namespace

// Mixes two kinds of facts: the window list, active displays and trust are fixed at this call,
// while the function members ask the desktop again each time. Code that compares the two must
// allow for changes in between.
RestoreEnvironment RestoreEnvironment::live(Accessibility& accessibility, WindowList& windowList, Processes& processes,
                                            const DisplayRegistry& displays, LogRedactor& redactor) {
    RestoreEnvironment env;
    std::optional<std::vector<CGWindowFact>> list = readWindowList(windowList);
    // plan() reads this flag before it identifies anything. Without it, a failed read would look
    // as if every saved window had closed.
    env.cgListUnavailable = !list;
    env.cgWindows = std::move(list).value_or(std::vector<CGWindowFact>{});

    const std::vector<std::string> active = displays.activeIDs();
    // The closure owns its set of ids, so a display switched on or off later does not change the
    // answer within one environment.
    env.isDisplayActive = [ids = std::set<std::string>(active.begin(), active.end())](const std::string& display) {
        return ids.contains(display);
    };
    env.isTrusted = accessibility.isTrusted();

    env.app = [&processes](std::int32_t pid) -> std::optional<App> {
        const std::optional<RunningApplication> running = processes.application(pid);
        if (!running) return std::nullopt;
        App app;
        // An empty identifier stays unknown. Stored as an empty text, it would be compared with
        // the saved bundle ID and could speak against the record.
        if (!running->bundleIdentifier.empty()) app.bundleID = running->bundleIdentifier;
        app.launchTime = running->launchDate;
        if (!app.launchTime) app.sysctlStart = processStartTime(processes, pid);
        return app;
    };
    env.axWindows = [ax = AX(accessibility, redactor)](std::int32_t pid) {
        const Element application = Element::application(pid);
        // Set before the first read, and at each call, because the application element is made
        // anew each time.
        ax.accessibility().setMessagingTimeout(application, applicationTimeout);
        std::vector<AXWindowFact> facts;
        for (const Element& window : ax.elements(application, Attribute::windows))
            facts.push_back(AXWindowFact::read(ax, window));
        return facts;
    };
    env.processPresence = [&processes](std::int32_t pid) { return ProcessPresence::probe(processes, pid); };
    env.startTime = [&processes](std::int32_t pid) { return processStartTime(processes, pid); };
    env.bootStart = [&processes](std::int32_t pid) { return processes.bootStart(pid); };
    // A failed read gives an empty list here with no flag beside it, so an empty result does not
    // prove that a window is gone.
    env.cgWindowsNow = [&windowList] { return readWindowList(windowList).value_or(std::vector<CGWindowFact>{}); };
    env.windowNumber = [&accessibility](const Element& window) { return accessibility.windowNumber(window); };
    env.withdrawnWindow = [&accessibility](std::int32_t pid, std::uint32_t number) {
        return accessibility.withdrawnWindow(pid, number);
    };
    env.windowClass = [ax = AX(accessibility, redactor)](const Element& window) {
        return ax.string(window, Attribute::windowClass);
    };
    env.windowInstance = [ax = AX(accessibility, redactor)](const Element& window) {
        return ax.string(window, Attribute::windowInstance);
    };
    return env;
}

RestoreEnvironment RestoreEnvironment::liveWithStackFront(Accessibility& accessibility, WindowList& windowList,
                                                          Processes& processes, const DisplayRegistry& displays,
                                                          LogRedactor& redactor, StackFrontFactsReader readFacts,
                                                          Log* log) {
    RestoreEnvironment env = live(accessibility, windowList, processes, displays, redactor);
    // The check keeps its own copy of `same` as live() left it: replacing env.same on the returned
    // value later does not reach it. `log` is kept as a bare pointer and must outlive the
    // environment.
    env.stackFrontCheck = [readFacts = std::move(readFacts), same = env.same, log](std::int32_t pid,
                                                                                   const Rect& frame) {
        // The facts are gathered anew for each question, and the decision is left to
        // RegistrationMatcher, so this closure only connects the two and logs the outcome.
        const StackFrontCheck check = RegistrationMatcher::decideStackFront(pid, readFacts(pid, frame), same);
        if (log) {
            const std::string asked = "STACK FRONT: pid=" + std::to_string(pid) + " " + shortText(frame);
            log->write(check.proven ? asked + " CG#" + std::to_string(check.windowID) + " proven (" + check.text + ")"
                                    : asked + " not proven — " + check.text);
        }
        return check;
    };
    return env;
}

// With windows the desktop numbers 7 and 9, asking for 9 gives that window, and asking for 12
// gives named = true without a window: the number is known not to be among them. If no window has
// a number, named stays false and the answer is open.
RestoreEnvironment::NumberedWindow RestoreEnvironment::numbered(const std::vector<AXWindowFact>& windows,
                                                                std::uint32_t number) const {
    NumberedWindow found;
    for (const AXWindowFact& window : windows) {
        const std::optional<std::uint32_t> named = windowNumber(window.element);
        // A window without a number says nothing either way, so it neither sets named nor ends the
        // search.
        if (!named) continue;
        found.named = true;
        if (*named == number) {
            found.window = window;
            break;
        }
    }
    return found;
}

// Number and process must both match, since a number can pass to another process's window. The
// list is the one read when the environment was built; the desktop is asked about a hidden window
// only when that list has no match.
bool RestoreEnvironment::stillHasWindow(std::int32_t pid, std::uint32_t number) const {
    const bool listed = std::any_of(cgWindows.begin(), cgWindows.end(),
                                    [&](const CGWindowFact& fact) { return fact.id == number && fact.pid == pid; });
    return listed || withdrawnWindow(pid, number).has_value();
}

}  // namespace pivora

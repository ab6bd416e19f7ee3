// Listing the open windows of a candidate's application, and testing the user's picks.
#include "persistence/candidate_matcher.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

// Lists open windows that could take a lost window's place, and tests the user's picks against the
// desktop before they are accepted. `options` records each window's process start, frame and
// number; `confirm` later takes such options with the picks, and `revalidate` compares the records
// with a new reading. Both derive the start through `startOf`, which prefers the launch date to
// the kernel's start and notes the source. A start read from the other source therefore also
// counts as another process, and one with neither source gives nothing.
std::optional<ProcessStart> startOf(const RestoreEnvironment::App& app, std::int32_t pid,
                                    const RestoreEnvironment& env) {
    if (app.launchTime) return ProcessStart{*app.launchTime, std::nullopt, env.bootStart(pid)};
    if (app.sysctlStart) return ProcessStart{*app.sysctlStart, "sysctl", env.bootStart(pid)};
    return std::nullopt;
}

// Identity is decided by `env.same`, as in `revalidate`, not by ==. An empty list gives false.
bool isAmong(const Element& element, const std::vector<Element>& elements, const RestoreEnvironment& env) {
    return std::any_of(elements.begin(), elements.end(),
                       [&](const Element& other) { return env.same(element, other); });
}

// The number the desktop gives the window itself, where it can; only elsewhere the one
// window of the process at its frame, which two windows on one frame leave unknown.
std::optional<std::uint32_t> windowNumber(const AXWindowFact& window, std::int32_t pid, const RestoreEnvironment& env) {
    if (const std::optional<std::uint32_t> named = env.windowNumber(window.element)) return named;
    return RegistrationMatcher::windowID(pid, window.frame, env);
}

}  // namespace

std::vector<CandidateOption> CandidateMatcher::options(const CandidateApplication& application,
                                                       const std::vector<std::int32_t>& pids,
                                                       const RestoreEnvironment& env,
                                                       const std::vector<Element>& registered,
                                                       const TitleReader& title) {
    std::vector<CandidateOption> options;
    std::vector<CandidateOption> otherKinds;  // offered after those of the lost window's kind
    for (const std::int32_t pid : pids) {
        const std::optional<RestoreEnvironment::App> app = env.app(pid);
        // The option built below dereferences the bundle ID, so it relies on `admits` turning down
        // an application without one.
        if (!app || !application.admits(app->bundleID)) continue;
        const std::optional<ProcessStart> start = startOf(*app, pid, env);
        // The start is what later tells this process from another one that was given the same pid,
        // so a process without it is not offered.
        if (!start) continue;
        for (const AXWindowFact& window : env.axWindows(pid)) {
            // `nearestFirst` and `revalidate` both work on the frame, so an option must have one.
            if (!window.isStandard || !window.frame) continue;
            if (isAmong(window.element, registered, env)) continue;
            CandidateApplication::WindowKind kind{env.windowClass(window.element), env.windowInstance(window.element)};
            if (!application.admits(app->bundleID, kind)) continue;
            // When the lost window's class is unknown, each admitted window counts as its kind and
            // the listing keeps one plain order.
            const bool lostKind = !application.windowClass || application.isOfLostKind(kind);
            (lostKind ? options : otherKinds)
                .push_back({Uuid::generate(), pid, *app->bundleID, *start, windowNumber(window, pid, env),
                            *window.frame, window.element, title(window.element), std::move(kind.windowClass)});
        }
    }
    // Two lists joined at the end, rather than a sort, keep the order of processes and windows
    // within each kind.
    options.insert(options.end(), std::make_move_iterator(otherKinds.begin()),
                   std::make_move_iterator(otherKinds.end()));
    return options;
}

void CandidateMatcher::nearestFirst(std::vector<CandidateOption>& options, const Rect& place,
                                    const std::optional<std::string>& lostClass) {
    // Measured from centre to centre: a place centred on (400, 300) and a window centred on (430,
    // 340) are 50 apart.
    const auto distance = [centre = place.center()](const CandidateOption& option) {
        const Point at = option.frame.center();
        return std::hypot(at.x - centre.x, at.y - centre.y);
    };
    // Those of the lost window's class stay before the others.
    const auto otherKind = [&lostClass](const CandidateOption& option) {
        // Without a lost class nothing counts as another kind and distance alone decides. With
        // one, an option whose own class is unknown goes among the others.
        return lostClass && option.windowClass != lostClass;
    };
    // Pairs compare the kind first, and false sorts before true: a window of the lost class 500
    // away comes before another one 50 away. The stable sort leaves ties in listing order.
    std::stable_sort(options.begin(), options.end(), [&](const CandidateOption& a, const CandidateOption& b) {
        return std::pair(otherKind(a), distance(a)) < std::pair(otherKind(b), distance(b));
    });
}

CandidateMatcher::Confirmation CandidateMatcher::confirm(const Picks& picks, const Options& options,
                                                         const RestoreEnvironment& env,
                                                         const std::vector<Element>& registered) {
    std::unordered_map<Uuid, int> named;
    // Counted over all picks before any is judged, so that both rows naming one option are
    // refused, not just the second.
    for (const auto& [row, option] : picks) ++named[option];
    std::vector<const Picks::value_type*> sorted;
    for (const auto& pick : picks) sorted.push_back(&pick);
    // The picks come from an unordered map; sorting them makes both result lists run by group and
    // index. Pointers spare copying the keys.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return std::tie(a->first.group, a->first.index) < std::tie(b->first.group, b->first.index);
    });

    Confirmation result;
    for (const auto* pick : sorted) {
        const auto& [row, id] = *pick;
        const auto option = options.find(id);
        std::optional<std::string> reason;
        // The first reason that applies is the one reported. The unknown id must be tested first,
        // because `revalidate` is given what the iterator points to.
        if (option == options.end()) reason = "unknown selection";
        else if (named[id] > 1) reason = "same window chosen twice";
        else if (!env.isDisplayActive(row.display)) reason = "display not connected/on";
        else reason = revalidate(option->second, env, registered);
        if (reason) result.refused.push_back({row, *reason});
        else result.accepted.push_back({row, option->second});
    }
    return result;
}

// Checks from the outside in: the process, the window, its frame and number, and last whether it
// is still free. The first mismatch ends the test, so the reason names the outermost change.
std::optional<std::string> CandidateMatcher::revalidate(const CandidateOption& option, const RestoreEnvironment& env,
                                                        const std::vector<Element>& registered) {
    const std::optional<RestoreEnvironment::App> app = env.app(option.pid);
    if (!app) return "app quit";
    // The pid may belong to another application by now; one without a bundle ID also counts as
    // changed.
    if (app->bundleID != option.bundleID) return "process changed";
    // Exact: a process started again within the tolerance of a proof is another process.
    if (startOf(*app, option.pid, env) != option.start) return "process changed";

    const std::vector<AXWindowFact> windows = env.axWindows(option.pid);
    // The window is sought by its element, so a changed order of the application's windows does
    // not matter.
    const auto window = std::find_if(windows.begin(), windows.end(),
                                     [&](const AXWindowFact& fact) { return env.same(fact.element, option.element); });
    if (window == windows.end()) return "window closed";
    // `AXWindowFact::read` clears isStandard for any reject reason, so a window minimised or made
    // full screen since the listing is refused here too.
    if (!window->isStandard) return "not a standard window";
    if (!window->frame || !isSameFrame(*window->frame, option.frame)) return "window moved or resized";
    // An option listed without a number skips this test. With one, the number must still belong to
    // a window of the same process at the listed frame, which catches a number that now stands for
    // something else.
    if (option.windowID) {
        const auto fact = std::find_if(env.cgWindows.begin(), env.cgWindows.end(),
                                       [&](const CGWindowFact& each) { return each.id == *option.windowID; });
        if (fact == env.cgWindows.end() || fact->pid != option.pid || !isSameFrame(fact->bounds, option.frame))
            return "window changed";
    }
    // The window may have been registered since it was listed, when `options` still left out those
    // already taken.
    if (isAmong(option.element, registered, env)) return "already registered";
    return std::nullopt;
}

}  // namespace pivora

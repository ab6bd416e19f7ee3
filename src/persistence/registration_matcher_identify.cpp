// Which live window a saved window is at launch: by its window number where the desktop
// names the application's window numbers, else by its frame, and inside a stack of windows
// at one frame by the stack-front check; a window of another class than the saved one is
// another window.
#include <algorithm>
#include <iterator>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

using Verdict = RegistrationMatcher::Verdict;

std::string cg(std::uint32_t number) { return "CG#" + std::to_string(number); }

// The verdict on the accessibility window found to be the saved one.
Verdict verdictOn(const AXWindowFact& window) {
    // A minimised or full-screen window is registered again as it stays registered while it
    // is away: a switch passes over it until it is back.
    if (window.isStandard || window.isMinimized || window.isFullScreen) return Verdict::identified(window.element);
    return Verdict::gone("not a standard window");
}

std::vector<AXWindowFact> atFrame(const std::vector<AXWindowFact>& windows, const Rect& bounds) {
    std::vector<AXWindowFact> found;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(found),
                 [&bounds](const AXWindowFact& window) { return window.frame && isSameFrame(*window.frame, bounds); });
    return found;
}

std::size_t windowsNear(const CGWindowFact& target, const std::vector<CGWindowFact>& list) {
    return std::count_if(list.begin(), list.end(), [&target](const CGWindowFact& window) {
        return window.pid == target.pid && isNear(window.bounds, target.bounds);
    });
}

// The verdict of identify, before the window's class is compared.
Verdict identifyWindow(const SavedWindow& saved, const RestoreEnvironment& env) {
    if (const std::optional<std::string> reason = RegistrationMatcher::sameProcess(saved, env))
        return Verdict::gone(*reason);
    const auto target = std::find_if(env.cgWindows.begin(), env.cgWindows.end(),
                                     [&saved](const CGWindowFact& window) { return window.id == saved.windowID; });
    const bool listed = target != env.cgWindows.end();
    const std::optional<Element> hidden = listed ? std::nullopt : env.withdrawnWindow(saved.pid, saved.windowID);
    if (!listed && !hidden) return Verdict::gone("window gone");
    if (listed && target->pid != saved.pid) return Verdict::gone("CG window owned by another process");
    if (saved.identifiedBy == "exclusion") return Verdict::keep("identified by exclusion — not restored automatically");
    if (saved.keptBecause == "same-frame stack")
        return Verdict::keep("kept from a same-frame stack — not restored automatically");
    // Hidden by its application, which still owns the number: the same window of the same
    // process, with no frame to compare.
    if (hidden) return Verdict::identified(*hidden);

    const std::vector<AXWindowFact> windows = env.axWindows(saved.pid);
    // A window the desktop names is known exactly, inside a stack or not.
    if (const RestoreEnvironment::NumberedWindow numbered = env.numbered(windows, saved.windowID); numbered.named) {
        if (!numbered.window) return Verdict::keep("no AX window of the app is " + cg(saved.windowID));
        return verdictOn(*numbered.window);
    }

    if (const std::size_t count = windowsNear(*target, env.cgWindows); count >= 2)
        return RegistrationMatcher::identifyStackFront(saved, *target, count, env);
    const std::vector<AXWindowFact> matches = atFrame(windows, target->bounds);
    if (matches.size() == 1) return verdictOn(matches.front());
    return Verdict::keep("AX window not unique (" + std::to_string(matches.size()) + " matches)");
}

}  // namespace

Verdict RegistrationMatcher::identify(const SavedWindow& saved, const RestoreEnvironment& env) {
    Verdict verdict = identifyWindow(saved, env);
    if (verdict.kind != Verdict::Kind::identified || !saved.windowClass) return verdict;
    // A process that reconnects to the X server may give its number to another window: the
    // saved class tells them apart. A class that cannot be read does not speak against it.
    const std::optional<std::string> windowClass = env.windowClass(verdict.element);
    if (windowClass && *windowClass != *saved.windowClass) return Verdict::gone("window class differs");
    return verdict;
}

Verdict RegistrationMatcher::identifyStackFront(const SavedWindow& saved, const CGWindowFact& target, std::size_t count,
                                                const RestoreEnvironment& env) {
    const std::string base = "ambiguous: " + std::to_string(count) + " windows of the app share the frame";
    if (!env.stackFrontCheck) return Verdict::keep(base);
    const StackFrontCheck check = env.stackFrontCheck(saved.pid, target.bounds);
    if (!check.proven) return Verdict::keep(base + "; front not proven: " + check.text);
    if (check.windowID != saved.windowID)
        return Verdict::keep(base + "; only the front one (" + cg(check.windowID) + ") can be identified");
    for (const AXWindowFact& window : atFrame(env.axWindows(saved.pid), target.bounds))
        if (env.same(window.element, check.element)) return verdictOn(window);
    return Verdict::keep(base + "; the front window is not among the app's AX windows at this frame");
}

bool RegistrationMatcher::inSameFrameStack(const SavedWindow& saved, const RestoreEnvironment& env) {
    const auto target = std::find_if(env.cgWindows.begin(), env.cgWindows.end(), [&saved](const CGWindowFact& window) {
        return window.id == saved.windowID && window.pid == saved.pid;
    });
    if (target == env.cgWindows.end()) return false;
    return windowsNear(*target, env.cgWindows) >= 2;
}

}  // namespace pivora

// The identity checks of saved records and proofs, and the identifier counts.
#include "persistence/registration_matcher.h"

#include <algorithm>
#include <map>

#include "persistence/process_identity.h"
#include "persistence/proof_tolerances.h"

namespace pivora {

std::optional<bool> RegistrationMatcher::sameBootStart(const SavedWindow& saved, const RestoreEnvironment& env) {
    if (!saved.bootStart) return std::nullopt;
    const std::optional<BootStart> live = env.bootStart(saved.pid);
    if (!live) return std::nullopt;
    return *live == *saved.bootStart;
}

std::optional<bool> RegistrationMatcher::sameStart(const SavedWindow& saved, const RestoreEnvironment& env) {
    if (const std::optional<bool> same = sameBootStart(saved, env)) return same;
    // The desktop dates a launch by the kernel's start: a saved launch date is such a start.
    if (saved.startTimeSource && saved.startTimeSource != "sysctl") return std::nullopt;
    const std::optional<double> live = env.startTime(saved.pid);
    if (!live) return std::nullopt;
    return isSameStart(*live, saved.launchTime);
}

std::optional<std::string> RegistrationMatcher::sameProcess(const SavedWindow& saved, const RestoreEnvironment& env) {
    const std::optional<RestoreEnvironment::App> app = env.app(saved.pid);
    if (!app) return "app not running";
    if (!app->bundleID || !bundleAllows(saved.bundleID, *app->bundleID)) return "pid reused (bundle ID differs)";
    if (const std::optional<bool> same = sameBootStart(saved, env))
        return *same ? std::nullopt : std::optional<std::string>(launchTimeDiffers);
    // A record keeps the kind of time it saved; a launch date never matches a kernel start.
    std::optional<double> live;
    if (app->launchTime) {
        if (saved.startTimeSource) return std::string(launchTimeDiffers);
        live = app->launchTime;
    } else {
        if (!app->sysctlStart || saved.startTimeSource != "sysctl") return std::string(launchTimeDiffers);
        live = app->sysctlStart;
    }
    if (!isSameStart(*live, saved.launchTime)) return std::string(launchTimeDiffers);
    return std::nullopt;
}

bool RegistrationMatcher::stillValid(const SavedWindow& saved, const RestoreEnvironment& env) {
    return !sameProcess(saved, env) &&
           std::any_of(env.cgWindows.begin(), env.cgWindows.end(), [&saved](const CGWindowFact& window) {
               return window.id == saved.windowID && window.pid == saved.pid;
           });
}

std::optional<std::uint32_t> RegistrationMatcher::windowID(std::int32_t pid, const std::optional<Rect>& frame,
                                                           const RestoreEnvironment& env) {
    if (!frame) return std::nullopt;
    const CGWindowFact* only = nullptr;
    for (const CGWindowFact& window : env.cgWindows) {
        if (window.pid != pid || !isNear(window.bounds, *frame)) continue;
        if (only) return std::nullopt;
        only = &window;
    }
    if (!only || !isSameFrame(only->bounds, *frame)) return std::nullopt;
    return only->id;
}

std::optional<std::string> RegistrationMatcher::proofBroken(const WindowProof& proof, std::int32_t pid,
                                                            const RestoreEnvironment& env) {
    if (proof.pid != pid) return "identity belongs to another process";
    if (env.processPresence && env.processPresence(proof.pid) == ProcessPresence::gone()) return "process gone (ESRCH)";
    if (proof.processStart) {
        const std::optional<double> start = env.startTime(pid);
        if (start && !isSameStart(*start, *proof.processStart)) return "pid reused (process start differs)";
    }
    const auto window = std::find_if(env.cgWindows.begin(), env.cgWindows.end(),
                                     [&proof](const CGWindowFact& fact) { return fact.id == proof.windowID; });
    const std::string name = "CG#" + std::to_string(proof.windowID);
    if (window == env.cgWindows.end()) return name + " gone";
    if (window->pid != proof.pid) return name + " now belongs to another process";
    return std::nullopt;
}

RegistrationMatcher::IdentifierCounts RegistrationMatcher::identifierCounts(
    const std::vector<std::optional<std::string>>& identifiers) {
    std::map<std::string, std::size_t> occurrences;
    for (const std::optional<std::string>& identifier : identifiers)
        if (identifier && !identifier->empty()) ++occurrences[*identifier];
    IdentifierCounts counts;
    for (const auto& [identifier, count] : occurrences) {
        counts.present += count;
        if (count > 1) counts.duplicated += count;
    }
    counts.absent = identifiers.size() - counts.present;
    return counts;
}

}  // namespace pivora

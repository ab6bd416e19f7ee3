// Listing the open windows of a candidate's application.
#include "persistence/candidate_matcher.h"

#include <algorithm>

#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

std::optional<ProcessStart> startOf(const RestoreEnvironment::App& app) {
    if (app.launchTime) return ProcessStart{*app.launchTime, std::nullopt};
    if (app.sysctlStart) return ProcessStart{*app.sysctlStart, "sysctl"};
    return std::nullopt;
}

}  // namespace

std::vector<CandidateOption> CandidateMatcher::options(const std::string& bundleID,
                                                       const std::vector<std::int32_t>& pids,
                                                       const RestoreEnvironment& env,
                                                       const std::vector<Element>& registered,
                                                       const TitleReader& title) {
    std::vector<CandidateOption> options;
    for (const std::int32_t pid : pids) {
        const std::optional<RestoreEnvironment::App> app = env.app(pid);
        if (!app || app->bundleID != bundleID) continue;
        const std::optional<ProcessStart> start = startOf(*app);
        if (!start) continue;
        for (const AXWindowFact& window : env.axWindows(pid)) {
            if (!window.isStandard || !window.frame) continue;
            const bool isRegistered = std::any_of(registered.begin(), registered.end(), [&](const Element& other) {
                return env.same(window.element, other);
            });
            if (isRegistered) continue;
            options.push_back({Uuid::generate(), pid, bundleID, *start,
                               RegistrationMatcher::windowID(pid, window.frame, env), *window.frame, window.element,
                               title(window.element)});
        }
    }
    return options;
}

}  // namespace pivora

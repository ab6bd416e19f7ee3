// The live builder of the facts identity proofs read.
#include "persistence/restore_environment.h"

#include <set>

#include "display/display_registry.h"
#include "persistence/process_start_time.h"
#include "platform/ax.h"

namespace pivora {

namespace {

constexpr double applicationTimeout = 0.5;  // seconds; a hung application must not stall a proof

std::optional<std::vector<CGWindowFact>> readWindowList(WindowList& windowList) {
    return CGWindowFact::parse(windowList.copyWindowInfo(WindowListOption::all));
}

}  // namespace

RestoreEnvironment RestoreEnvironment::live(Accessibility& accessibility, WindowList& windowList, Processes& processes,
                                            const DisplayRegistry& displays, LogRedactor& redactor) {
    RestoreEnvironment env;
    std::optional<std::vector<CGWindowFact>> list = readWindowList(windowList);
    env.cgListUnavailable = !list;
    env.cgWindows = std::move(list).value_or(std::vector<CGWindowFact>{});

    const std::vector<std::string> active = displays.activeIDs();
    env.isDisplayActive = [ids = std::set<std::string>(active.begin(), active.end())](const std::string& display) {
        return ids.contains(display);
    };
    env.isTrusted = accessibility.isTrusted();

    env.app = [&processes](std::int32_t pid) -> std::optional<App> {
        const std::optional<RunningApplication> running = processes.application(pid);
        if (!running) return std::nullopt;
        App app;
        if (!running->bundleIdentifier.empty()) app.bundleID = running->bundleIdentifier;
        app.launchTime = running->launchDate;
        if (!app.launchTime) app.sysctlStart = processStartTime(processes, pid);
        return app;
    };
    env.axWindows = [ax = AX(accessibility, redactor)](std::int32_t pid) {
        const Element application = Element::application(pid);
        ax.accessibility().setMessagingTimeout(application, applicationTimeout);
        std::vector<AXWindowFact> facts;
        for (const Element& window : ax.elements(application, "AXWindows"))
            facts.push_back({window, ax.frame(window), !ax.rejectReason(window)});
        return facts;
    };
    env.processPresence = [&processes](std::int32_t pid) { return ProcessPresence::probe(processes, pid); };
    env.startTime = [&processes](std::int32_t pid) { return processStartTime(processes, pid); };
    env.cgWindowsNow = [&windowList] { return readWindowList(windowList).value_or(std::vector<CGWindowFact>{}); };
    env.windowNumber = [&accessibility](const Element& window) { return accessibility.windowNumber(window); };
    return env;
}

}  // namespace pivora

// Process facts and front-window activation of the simulated desktop.
#include "desktop/sim/sim_processes.h"

#include <algorithm>
#include <cerrno>

namespace pivora {

int SimProcesses::signalZero(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    if (const auto forced = state_.signalZeroResults.find(pid); forced != state_.signalZeroResults.end())
        return forced->second;
    return state_.process(pid) ? 0 : ESRCH;
}

std::optional<double> SimProcesses::startTime(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    const SimProcess* process = state_.process(pid);
    return process ? process->spec.startTime : std::nullopt;
}

std::optional<BootStart> SimProcesses::bootStart(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    const SimProcess* process = state_.process(pid);
    return process ? process->spec.bootStart : std::nullopt;
}

std::optional<RunningApplication> SimProcesses::application(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    const SimProcess* process = state_.process(pid);
    if (!process || !process->spec.application) return std::nullopt;
    const SimProcessSpec& spec = process->spec;
    const bool regular = std::any_of(state_.windows.begin(), state_.windows.end(), [pid](const auto& entry) {
        const SimWindow& window = entry.second;
        return window.pid == pid && !window.spec.skipTaskbar && !window.spec.utility;
    });
    return RunningApplication{pid, spec.name, spec.bundleIdentifier, spec.launchDate, regular};
}

std::optional<ApplicationIcon> SimProcesses::icon(std::int32_t pid, std::uint32_t) {
    std::lock_guard lock(state_.mutex);
    const SimProcess* process = state_.process(pid);
    return process && process->spec.application ? process->spec.icon : std::nullopt;
}

std::optional<std::int32_t> SimProcesses::frontmostApplication() {
    std::lock_guard lock(state_.mutex);
    if (!state_.active) return std::nullopt;
    return state_.windows.at(*state_.active).pid;
}

std::int32_t SimProcesses::activateFrontWindow(std::int32_t pid) {
    std::lock_guard lock(state_.mutex);
    state_.requests.push_back(SimRequest::activate(pid));
    const SimProcess* process = state_.process(pid);
    if (!process || !process->spec.application) return ProcessStatus::processNotFound;
    const auto front = state_.frontWindowOf(pid);
    if (!front) return ProcessStatus::noWindow;
    state_.activate(*front);
    return ProcessStatus::ok;
}

std::int32_t SimProcesses::ownPid() {
    std::lock_guard lock(state_.mutex);
    return state_.ownPid;
}

}  // namespace pivora

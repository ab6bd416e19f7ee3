// Processes from /proc, kill(2) and the X server's clients.
#include "desktop/x11/x11_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>

#include "desktop/x11/proc_stat.h"
#include "desktop/x11/text_encoding.h"

namespace pivora {
namespace {

std::string procPath(std::int32_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> executablePath(std::int32_t pid) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), target, sizeof target);
    if (length <= 0) return std::nullopt;
    return sanitizeUtf8(std::string_view(target, std::size_t(length)));
}

}  // namespace

int X11Processes::signalZero(std::int32_t pid) {
    if (pid <= 0) return ESRCH;  // kill(0 or -n) would address process groups
    return ::kill(pid, 0) == 0 ? 0 : errno;
}

std::optional<double> X11Processes::startTime(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readFile(procPath(pid, "stat"));
    if (!stat) return std::nullopt;
    const auto ticks = parseStartTicks(*stat);
    const auto boot = bootTime_.seconds();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || ticksPerSecond <= 0) return std::nullopt;
    return *boot + double(*ticks) / double(ticksPerSecond);
}

bool X11Processes::isApplication(std::int32_t pid) {
    const int signalled = signalZero(pid);
    if (signalled != 0 && signalled != EPERM) return false;
    return clients_.clientPids().count(pid) > 0;
}

std::string X11Processes::name(std::int32_t pid) {
    if (const auto window = clients_.firstWindowOf(pid)) {
        if (auto className = clients_.wmClass(*window)) return *className;
    }
    auto comm = readFile(procPath(pid, "comm")).value_or("");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return sanitizeUtf8(comm);
}

std::string X11Processes::bundleIdentifier(std::int32_t pid, std::optional<double> startTime) {
    const std::pair key{pid, startTime.value_or(0)};
    {
        std::lock_guard lock(bundleMutex_);
        if (const auto found = bundleIdentifiers_.find(key); found != bundleIdentifiers_.end()) return found->second;
    }
    std::optional<std::string> identifier;
    if (const auto window = clients_.firstWindowOf(pid)) identifier = clients_.wmClass(*window);
    if (!identifier) identifier = executablePath(pid);
    std::lock_guard lock(bundleMutex_);
    // Processes that are gone will not be asked about again.
    std::erase_if(bundleIdentifiers_, [this](const auto& entry) { return signalZero(entry.first.first) == ESRCH; });
    // try_emplace: a racing caller's value, if first, is the one every caller sees.
    return bundleIdentifiers_.try_emplace(key, identifier.value_or("")).first->second;
}

std::optional<RunningApplication> X11Processes::application(std::int32_t pid) {
    if (!isApplication(pid)) return std::nullopt;
    RunningApplication application;
    application.pid = pid;
    application.localizedName = name(pid);
    application.launchDate = startTime(pid);
    application.bundleIdentifier = bundleIdentifier(pid, application.launchDate);
    return application;
}

std::optional<std::int32_t> X11Processes::frontmostApplication() {
    const auto active = clients_.activeWindow();
    if (!active) return std::nullopt;
    return clients_.pidOf(*active);
}

std::int32_t X11Processes::activateFrontWindow(std::int32_t pid) {
    if (!isApplication(pid)) return ProcessStatus::processNotFound;
    const auto windows = clients_.windowsOf(pid);
    if (!windows) return ProcessStatus::noWindow;
    // A minimised window keeps its place in the stacking list: skip it.
    const auto front = std::find_if(windows->begin(), windows->end(), [](const ClientFacts& c) { return !c.hidden; });
    if (front == windows->end()) return ProcessStatus::noWindow;
    const SteadyTime deadline = clock_.now() + seconds(timeouts_.forPid(pid));
    return actions_.activate(front->window, deadline) ? ProcessStatus::ok : ProcessStatus::timedOut;
}

std::int32_t X11Processes::ownPid() {
    return std::int32_t(::getpid());
}

}  // namespace pivora

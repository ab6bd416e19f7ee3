// Processes from /proc, kill(2) and the X server's clients.
#include "desktop/x11/x11_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <tuple>

#include "desktop/linux/proc_stat.h"
#include "desktop/x11/connection/text_encoding.h"
#include "desktop/x11/windows/wm_icon.h"

namespace pivora {
namespace {

std::string procPath(std::int32_t pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

// Plain read(2), without an ifstream's buffer and locale: every switch reads these files.
std::optional<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t length = 0;
    while ((length = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(length));
    ::close(fd);
    if (length < 0) return std::nullopt;
    return text;
}

std::optional<std::string> executablePath(std::int32_t pid) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), target, sizeof target);
    if (length <= 0) return std::nullopt;
    std::string_view path(target, std::size_t(length));
    // A binary replaced by an upgrade reads so while it runs; it is still the same program.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.remove_suffix(deleted.size());
    return sanitizeUtf8(path);
}

std::string commandName(std::int32_t pid) {
    auto comm = readFile(procPath(pid, "comm")).value_or("");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return sanitizeUtf8(comm);
}

}  // namespace

int X11Processes::signalZero(std::int32_t pid) {
    if (pid <= 0) return ESRCH;  // kill(0 or -n) would address process groups
    if (::kill(pid, 0) != 0) return errno;
    // kill succeeds on a zombie too, which has exited for good; a pidfd that has not turned
    // readable tells without /proc that the process still runs.
    if (startTimes_.knownRunning(pid)) return 0;
    const auto stat = readFile(procPath(pid, "stat"));
    return stat && statSaysExited(*stat) ? ESRCH : 0;
}

std::optional<double> X11Processes::startTime(std::int32_t pid) { return startTimes_.startTime(pid); }

std::optional<BootStart> X11Processes::bootStart(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readFile(procPath(pid, "stat"));
    const auto ticks = stat ? parseStartTicks(*stat) : std::nullopt;
    std::optional<std::string> boot = bootTime_.id();
    if (!ticks || !boot) return std::nullopt;
    return BootStart{std::move(*boot), *ticks};
}

std::optional<double> X11Processes::readStartTime(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readFile(procPath(pid, "stat"));
    if (!stat) return std::nullopt;
    const auto ticks = parseStartTicks(*stat);
    const auto boot = bootTime_.seconds();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || ticksPerSecond <= 0) return std::nullopt;
    return *boot + double(*ticks) / double(ticksPerSecond);
}

X11Processes::InstanceKey X11Processes::keyOf(std::int32_t pid, std::optional<double> start) {
    return {pid, start.value_or(0)};
}

std::optional<X11Processes::Instance> X11Processes::known(const InstanceKey& key) {
    std::lock_guard lock(instancesMutex_);
    const auto found = instances_.find(key);
    if (found == instances_.end()) return std::nullopt;
    return found->second;
}

bool X11Processes::isApplication(std::int32_t pid) { return isApplication(pid, known(keyOf(pid, startTime(pid)))); }

bool X11Processes::isApplication(std::int32_t pid, const std::optional<Instance>& instance) {
    const int signalled = signalZero(pid);
    if (signalled != 0 && signalled != EPERM) return false;
    const xcb_window_t shown = instance && instance->named ? instance->named->window : xcb_window_t{XCB_WINDOW_NONE};
    return clients_.isClientPid(pid, shown);
}

std::pair<std::string, std::optional<ClassedWindow>> X11Processes::nameOf(std::int32_t pid,
                                                                          const std::optional<Instance>& instance) {
    if (instance && instance->named) return {*instance->named->className, std::nullopt};
    if (auto first = clients_.firstWindowOf(pid); first && first->className) return {*first->className, first};
    return {commandName(pid), std::nullopt};
}

std::string X11Processes::name(std::int32_t pid) {
    const InstanceKey key = keyOf(pid, startTime(pid));
    const std::optional<Instance> instance = known(key);
    auto [text, named] = nameOf(pid, instance);
    if (named) record(key, named);
    return text;
}

X11Processes::Instance X11Processes::record(const InstanceKey& key, const std::optional<ClassedWindow>& named) {
    {
        std::lock_guard lock(instancesMutex_);
        if (const auto found = instances_.find(key); found != instances_.end()) {
            if (!found->second.named) found->second.named = named;
            return found->second;
        }
    }
    // The process's own program, never one of its windows: every window of the process, in
    // every run, with or without a window manager, names it alike. A program another user
    // runs cannot be read; its command name is the best stable stand-in.
    const std::optional<std::string> executable = executablePath(key.first);
    const std::string identifier = executable ? *executable : commandName(key.first);
    std::lock_guard lock(instancesMutex_);
    // Processes that are gone will not be asked about again.
    std::erase_if(instances_, [this](const auto& entry) { return signalZero(entry.first.first) == ESRCH; });
    // try_emplace: a racing caller's value, if first, is the one every caller sees.
    return instances_.try_emplace(key, Instance{identifier, named}).first->second;
}

std::optional<RunningApplication> X11Processes::application(std::int32_t pid) {
    const Decision read = clients_.freshRead();
    const std::optional<double> launch = startTime(pid);
    const InstanceKey key = keyOf(pid, launch);
    std::optional<Instance> instance = known(key);
    if (!isApplication(pid, instance)) return std::nullopt;
    RunningApplication application;
    application.pid = pid;
    std::optional<ClassedWindow> named;
    std::tie(application.localizedName, named) = nameOf(pid, instance);
    if (named || !instance) instance = record(key, named);
    application.launchDate = launch;
    application.bundleIdentifier = instance->bundleIdentifier;
    application.regular = clients_.ownsRegularWindow(pid);
    return application;
}

std::optional<ApplicationIcon> X11Processes::icon(std::int32_t pid, std::uint32_t side) {
    const auto first = clients_.firstWindowOf(pid);
    if (!first) return std::nullopt;
    const auto values = clients_.wmIcon(first->window);
    return values ? nearestWmIcon(*values, side) : std::nullopt;
}

std::optional<std::int32_t> X11Processes::frontmostApplication() {
    // From the mirror, with no round trip: the shell asks at every key press. A transient
    // none (openbox, around a keyboard grab) leaves the last active window's owner in front
    // while that window is still managed.
    // A manager may leave the property naming a window it no longer manages (openbox, when
    // the window it had focused closes after another client wrote none there): nobody's then.
    if (const auto active = clients_.activeWindow()) {
        return clients_.isManaged(*active) ? clients_.pidOf(*active) : std::nullopt;
    }
    const auto last = clients_.lastActiveWindow();
    return last && clients_.isManaged(*last) ? clients_.pidOf(*last) : std::nullopt;
}

std::int32_t X11Processes::activateFrontWindow(std::int32_t pid) {
    const Decision read = clients_.freshRead();
    if (!isApplication(pid)) return ProcessStatus::processNotFound;
    const std::optional<xcb_window_t> front = clients_.frontWindowOf(pid);
    if (!front) return ProcessStatus::noWindow;
    // Sent, not awaited: a compositing manager may take a frame or more to name the window
    // active, and the switch that asks must not hold its thread for that (a wheel's next
    // step queues behind it); its verification judges the focus.
    const SteadyTime deadline = clock_.now() + seconds(timeouts_.forPid(pid));
    return actions_.requestActivation(*front, deadline) ? ProcessStatus::ok : ProcessStatus::timedOut;
}

std::int32_t X11Processes::ownPid() { return std::int32_t(::getpid()); }

}  // namespace pivora

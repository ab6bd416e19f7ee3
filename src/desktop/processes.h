// Facts about running processes and bringing one of them forward.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pivora {

// When a process started as its kernel counts it: clock ticks since the start of the boot it
// runs in, and that boot's id. No step of the wall clock moves it, so it tells a process
// instance apart across runs of this program without any time kept on disk.
struct BootStart {
    std::string bootID;
    std::uint64_t ticks = 0;

    friend bool operator==(const BootStart&, const BootStart&) = default;
};

struct RunningApplication {
    std::int32_t pid = 0;
    std::string localizedName;  // may be empty
    // The program the process runs, valid UTF-8, the same for all of its windows and stable
    // for the life of the process: its absolute path where the backend can read it.
    std::string bundleIdentifier;
    std::optional<double> launchDate;  // seconds since 1970
    // Owns a managed window that is neither skip-taskbar nor a utility window: an
    // application a user works in, as a taskbar lists it.
    bool regular = false;
};

// An application's icon: rows top to bottom, each pixel 0xAARRGGBB, not premultiplied;
// `argb` holds width × height pixels.
struct ApplicationIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;
};

// Status codes of activateFrontWindow and of process look-ups (0 = success).
namespace ProcessStatus {
inline constexpr std::int32_t ok = 0;
inline constexpr std::int32_t processNotFound = -600;
inline constexpr std::int32_t noWindow = -1728;
inline constexpr std::int32_t timedOut = -1712;
}  // namespace ProcessStatus

class Processes {
public:
    Processes() = default;
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;
    virtual ~Processes() = default;

    // kill(pid, 0): 0 when the process exists and may be signalled, else the errno; ESRCH
    // too for a process that has exited and waits for its parent to reap it.
    virtual int signalZero(std::int32_t pid) = 0;

    // The kernel's start time of the process in seconds since 1970, or nullopt.
    virtual std::optional<double> startTime(std::int32_t pid) = 0;

    // The same start in its boot's clock ticks, or nullopt when it cannot be read.
    virtual std::optional<BootStart> bootStart(std::int32_t pid) = 0;

    // The process as a running application with windows, or nullopt when it has none.
    virtual std::optional<RunningApplication> application(std::int32_t pid) = 0;

    // The icon of the process's first window in the size nearest `side` pixels (the smallest
    // at least that large, else the largest), or nullopt when it has none. Asks the server.
    virtual std::optional<ApplicationIcon> icon(std::int32_t pid, std::uint32_t side) = 0;

    // The process that owns the active window, or nullopt when no window is active.
    virtual std::optional<std::int32_t> frontmostApplication() = 0;

    // Activates the process's front window only; its other windows keep their places.
    // Like the platform call it stands for, it asks and returns: the window manager makes
    // the window active soon after. Returns a ProcessStatus code.
    virtual std::int32_t activateFrontWindow(std::int32_t pid) = 0;

    virtual std::int32_t ownPid() = 0;
};

}  // namespace pivora

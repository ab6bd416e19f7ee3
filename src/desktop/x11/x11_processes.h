// Running processes as the rest of the system sees them: liveness, start time, the facts
// of a process with X windows, and activating its front window.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "desktop/clock.h"
#include "desktop/linux/boot_time.h"
#include "desktop/linux/start_time_cache.h"
#include "desktop/processes.h"
#include "desktop/x11/messaging_timeouts.h"
#include "desktop/x11/windows/x11_clients.h"
#include "desktop/x11/windows/x11_window_actions.h"

namespace pivora {

class X11Processes final : public Processes {
public:
    X11Processes(X11Clients& clients, X11WindowActions& actions, MessagingTimeouts& timeouts, Clock& clock,
                 BootTime& bootTime)
        : clients_(clients),
          actions_(actions),
          timeouts_(timeouts),
          clock_(clock),
          bootTime_(bootTime),
          startTimes_([this](std::int32_t pid) { return readStartTime(pid); }) {}

    int signalZero(std::int32_t pid) override;
    std::optional<double> startTime(std::int32_t pid) override;
    std::optional<BootStart> bootStart(std::int32_t pid) override;
    std::optional<RunningApplication> application(std::int32_t pid) override;
    std::optional<ApplicationIcon> icon(std::int32_t pid, std::uint32_t side) override;
    std::optional<std::int32_t> frontmostApplication() override;
    std::int32_t activateFrontWindow(std::int32_t pid) override;
    std::int32_t ownPid() override;

    // Alive and connected to the X server (one of the X-Resource client pids).
    bool isApplication(std::int32_t pid);
    // The WM_CLASS class of its first window, else /proc/PID/comm; empty when neither.
    std::string name(std::int32_t pid);

private:
    // What cannot change for a process instance, keyed by (pid, start time).
    using InstanceKey = std::pair<std::int32_t, double>;
    struct Instance {
        std::string bundleIdentifier;  // its executable, fixed by the first look
        // Once a first window named it: its class, and that window, whose client tells
        // cheaply whether the process is still connected.
        std::optional<ClassedWindow> named;
    };

    // From /proc/PID/stat: every switch asks, so it is read once per process (startTimes_).
    std::optional<double> readStartTime(std::int32_t pid);
    static InstanceKey keyOf(std::int32_t pid, std::optional<double> start);
    std::optional<Instance> known(const InstanceKey& key);
    bool isApplication(std::int32_t pid, const std::optional<Instance>& instance);
    // The name, and the first window that gave it when it was not known yet.
    std::pair<std::string, std::optional<ClassedWindow>> nameOf(std::int32_t pid,
                                                                const std::optional<Instance>& instance);
    // Records what a lookup found; returns the instance as recorded, a racing caller's if first.
    Instance record(const InstanceKey& key, const std::optional<ClassedWindow>& named);

    X11Clients& clients_;
    X11WindowActions& actions_;
    MessagingTimeouts& timeouts_;
    Clock& clock_;
    BootTime& bootTime_;
    StartTimeCache startTimes_;

    std::mutex instancesMutex_;
    std::map<InstanceKey, Instance> instances_;
};

}  // namespace pivora

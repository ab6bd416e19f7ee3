// Openbox with the virtual desktop's pinned configuration (OPENBOX_CONFIG) or another one,
// started and ended by a test.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/spawned_program.h"

namespace pivora {

class OpenboxProcess {
public:
    OpenboxProcess() = default;
    OpenboxProcess(const OpenboxProcess&) = delete;
    OpenboxProcess& operator=(const OpenboxProcess&) = delete;
    ~OpenboxProcess() { stop(SIGTERM); }

    // Starts it on `display` with `config` (taking over from the manager running there with
    // `replace`) and waits until its start-up is over: it has taken every window there is by
    // then. Its output and a start-up mark go into `folder`. False when it did not start in
    // time.
    bool start(const std::string& display, const std::filesystem::path& folder, bool replace = false,
               const std::string& config = OPENBOX_CONFIG) {
        const std::filesystem::path started = folder / "openbox.started";
        std::filesystem::remove(started);
        std::vector<std::string> arguments{"--sm-disable", "--config-file", config, "--startup",
                                           "touch '" + started.string() + "'"};
        if (replace) arguments.push_back("--replace");
        if (spawnProgram("/usr/bin/openbox", {{"DISPLAY", display}}, folder / "openbox.log", process_, arguments) != 0)
            return false;
        return eventually([&] { return std::filesystem::exists(started); }, std::chrono::seconds(10));
    }

    // Ends it with `signal` and reaps it; nothing when it is not running.
    void stop(int signal) {
        if (process_.pidfd < 0) return;
        ::kill(process_.pid, signal);
        waitForExit(process_, std::chrono::seconds(10));
    }

    // Reaps one that has ended by itself (replaced by another).
    void reap() { waitForExit(process_, std::chrono::seconds(10)); }

private:
    SpawnedProgram process_;
};

}  // namespace pivora

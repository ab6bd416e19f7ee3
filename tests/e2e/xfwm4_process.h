// xfwm4, the Xfce window manager, started and ended by a test on an X server of its own: a
// manager that lists no _NET_RESTACK_WINDOW in _NET_SUPPORTED and ignores the message.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/eventually.h"
#include "support/spawned_program.h"

namespace pivora {

class Xfwm4Process {
public:
    Xfwm4Process() = default;
    Xfwm4Process(const Xfwm4Process&) = delete;
    Xfwm4Process& operator=(const Xfwm4Process&) = delete;
    ~Xfwm4Process() {
        if (process_.pidfd < 0) return;
        ::kill(process_.pid, SIGTERM);
        waitForExit(process_, std::chrono::seconds(10));
    }

    static bool installed() { return std::filesystem::exists("/usr/bin/xfwm4"); }

    // Starts it on `display`, as an Xfce session does (with a session bus of its own), and
    // waits until it has announced itself (EWMH 3.8). Its output goes into `folder`. False
    // when it did not start in time.
    bool start(const std::string& display, const std::filesystem::path& folder) {
        if (spawnProgram("/usr/bin/dbus-launch", {{"DISPLAY", display}}, folder / "xfwm4.log", process_,
                         {"--exit-with-x11", "/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"}) != 0)
            return false;
        const std::string announced =
            "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
        return eventually([&] { return std::system(announced.c_str()) == 0; }, std::chrono::seconds(20),
                          std::chrono::milliseconds(50));
    }

private:
    SpawnedProgram process_;
};

}  // namespace pivora

// xfwm4, the Xfce window manager, started and ended by a test on an X server of its own: a
// manager that lists no _NET_RESTACK_WINDOW in _NET_SUPPORTED and ignores the message.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

    // It and the session bus it is started with (packages xfwm4 and dbus-x11).
    static bool installed() {
        return std::filesystem::exists("/usr/bin/xfwm4") && std::filesystem::exists("/usr/bin/dbus-launch");
    }

    // Starts it on `display`, as an Xfce session does (with a session bus of its own),
    // taking over from the manager running there with `replace`, and waits until it has
    // announced itself (EWMH 3.8). Its output goes into `folder`. False when it did not start
    // in time.
    bool start(const std::string& display, const std::filesystem::path& folder, bool replace = false) {
        const std::string before = checkWindow(display);
        std::vector<std::string> arguments{"--exit-with-x11", "/usr/bin/xfwm4", "--compositor=off",
                                           "--sm-client-disable"};
        if (replace) arguments.push_back("--replace");
        if (spawnProgram("/usr/bin/dbus-launch", {{"DISPLAY", display}}, folder / "xfwm4.log", process_, arguments) !=
            0)
            return false;
        return eventually(
            [&] {
                const std::string now = checkWindow(display);
                return !now.empty() && now != before;
            },
            std::chrono::seconds(20), std::chrono::milliseconds(50));
    }

private:
    // Root's _NET_SUPPORTING_WM_CHECK as xprop prints it; empty when unset.
    static std::string checkWindow(const std::string& display) {
        const std::string command = "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        const std::unique_ptr<FILE, decltype(&pclose)> output(popen(command.c_str(), "r"), &pclose);
        char line[256] = {};
        if (!output || !std::fgets(line, sizeof line, output.get())) return "";
        const std::string text = line;
        return text.find("window id") == std::string::npos ? "" : text;
    }

    SpawnedProgram process_;
};

}  // namespace pivora

// Ostrel's entry point. For now it takes stock of the desktop and exits: it opens the log,
// starts the accessibility worker, and logs each connected display and each window on
// screen (never a title).
#include <cstdio>
#include <future>
#include <string>

#include "app_info.h"
#include "desktop/x11/x11_desktop.h"
#include "display/monitor_info.h"
#include "log/log.h"
#include "platform/ax_thread.h"
#include "platform/rect.h"
#include "platform/window_server.h"

namespace pivora {
namespace {

void logDesktop(Desktop& desktop, Log& log) {
    for (const MonitorInfo& monitor : MonitorInfo::connected(desktop.displays(), log)) {
        std::string line = "DISPLAY: " + monitor.id + " " + monitor.label();
        line += monitor.isMain ? " main" : "";
        line += " visible=" + (monitor.visibleFrame ? shortText(*monitor.visibleFrame) : "none");
        log.write(line);
    }
    const WindowServer windowServer(desktop.windowList(), desktop.processes());
    for (const CGWin& window : windowServer.onScreen()) {
        log.write("WINDOW: " + windowServer.describe(window) + " pid " + std::to_string(window.pid));
    }
}

int run() {
    const auto folder = Log::defaultFolder();
    Log::prepareFolder(folder);
    Log& log = Log::shared();

    std::string error;
    auto desktop = connectX11Desktop({.displayName = {}, .stateFolder = folder}, error);
    if (!desktop) {
        std::printf("%s: %s\n", AppInfo::executable, error.c_str());
        std::fflush(stdout);
        return 1;
    }

    AXThread worker("PivoraPoC.AX", desktop->scheduler());
    worker.start();
    std::promise<void> listed;
    worker.async([&] {
        logDesktop(*desktop, log);
        listed.set_value();
    });
    listed.get_future().wait();

    log.write(std::string("LAUNCH: ") + AppInfo::bundleName + " " + AppInfo::version +
              " took stock of the desktop and exits");
    log.flush();
    return 0;
}

}  // namespace
}  // namespace pivora

int main() { return pivora::run(); }

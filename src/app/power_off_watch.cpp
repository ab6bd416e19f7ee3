// logind's notice handed to the desktop's workspace.
#include "app/power_off_watch.h"

#include <functional>
#include <utility>

#include "desktop/workspace.h"

namespace pivora {

// Joins logind's notice to the workspace: the handler is set before start(), so the first notice
// finds it, and `done` travels on to release the delay.
std::unique_ptr<LogindPowerOff> watchPowerOff(Log& log, QDBusConnection bus, Workspace& workspace) {
    auto powerOff = std::make_unique<LogindPowerOff>(log, std::move(bus));
    powerOff->onPowerOff = [&workspace](std::function<void()> done) { workspace.powerOffRequested(std::move(done)); };
    powerOff->start();
    return powerOff;
}

}  // namespace pivora

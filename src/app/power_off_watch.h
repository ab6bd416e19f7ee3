// The road of the system's power-off notice in the program: logind's PrepareForShutdown on
// the bus reaches the desktop's workspace, which hands it to the handler the delegate installed
// there (a restoring build pauses saving), and logind's delay is let go once that is done.
#pragma once

#include <memory>

#include <QDBusConnection>

#include "app/logind_power_off.h"

namespace pivora {

class Log;
class Workspace;

// Starts listening on `bus` (the system bus in the program) on the main thread. `workspace`
// must outlive the result.
std::unique_ptr<LogindPowerOff> watchPowerOff(Log& log, QDBusConnection bus, Workspace& workspace);

}  // namespace pivora

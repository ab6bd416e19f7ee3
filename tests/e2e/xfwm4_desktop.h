// An X server of the test's own under xfwm4, named by DISPLAY for the whole test: made before
// a fixture connects and starts its test client.
#pragma once

#include "support/bare_x_server.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "xfwm4_process.h"

namespace pivora {

struct Xfwm4Desktop {
    BareXServer server;
    ScopedEnvironment display{"DISPLAY", server.display()};
    TempFolder managerFolder;
    Xfwm4Process manager;
    const bool managerStarted =
        Xfwm4Process::installed() && !server.display().empty() && manager.start(server.display(), managerFolder.path());
};

}  // namespace pivora

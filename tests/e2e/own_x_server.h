// An X server without a window manager, named by DISPLAY for the whole test: a fixture takes
// it as its first base, so that it is made before the fixture connects and starts its test
// client.
#pragma once

#include "support/bare_x_server.h"
#include "support/scoped_environment.h"

namespace pivora {

struct OwnXServer {
    BareXServer server;
    ScopedEnvironment display{"DISPLAY", server.display()};
};

}  // namespace pivora

// The simulated display server composes every window, as offscreen Qt does.
#pragma once

#include "desktop/own_windows.h"

namespace pivora {

class SimOwnWindows final : public OwnWindows {
public:
    bool compositorRunning() override { return true; }
};

}  // namespace pivora

// The compositing-manager check.
#include "desktop/x11/x11_own_windows.h"

#include "desktop/x11/x11_mirror.h"

namespace pivora {

bool X11OwnWindows::compositorRunning() {
    mirror_.sync();
    return mirror_.compositorRunning();
}

}  // namespace pivora

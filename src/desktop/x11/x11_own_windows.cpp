// The compositing-manager check.
#include "desktop/x11/x11_own_windows.h"

#include "desktop/x11/x11_mirror.h"

namespace pivora {

// The selection's owner is followed by events: the flash asks with no round trip.
bool X11OwnWindows::compositorRunning() { return mirror_.compositorRunning(); }

}  // namespace pivora

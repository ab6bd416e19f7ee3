// Whether windows with alpha are blended on screen.
#pragma once

namespace pivora {

// On X11: whether a compositing manager runs, that is, owns the _NET_WM_CM_S<screen>
// selection of our X screen (EWMH, "Compositing Managers"). Other platforms (offscreen,
// Wayland) compose windows themselves: true. Asks the X server each time, since a compositor
// can start and stop while we run. Main thread, with a QGuiApplication.
bool compositorRunning();

}  // namespace pivora

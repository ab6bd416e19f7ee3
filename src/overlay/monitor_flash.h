// The display flash: when the keyboard shortcuts move to another display, an amber frame
// with a soft inner glow lights up along that display's whole frame and fades in about a
// quarter of a second. A newer flash of the same display restarts the fade and keeps the
// panel up until its own fade ends (at the latest 0.6 s after it). Keyed by display
// identifier.
#pragma once

#include <string>

#include "overlay/panel_owner.h"

namespace pivora {

using MonitorFlash = PanelOwner<std::string>;

const OverlayStyle& monitorFlashStyle();

}  // namespace pivora

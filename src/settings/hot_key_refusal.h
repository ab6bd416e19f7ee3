// Why the desktop did not let us register a shortcut, as the interface says it: in the status
// menu's diagnostics and on the shortcut's row in the settings window alike.
#pragma once

#include <string>

#include "desktop/hot_keys.h"

namespace pivora {

// "held by another client"; empty for a registered shortcut.
std::string hotKeyRefusalReason(HotKeyResult result);

}  // namespace pivora

// What the interface says of a shortcut the desktop did not let us register, in the status
// menu's diagnostics and on the shortcut's row in the settings window alike.
#pragma once

#include <string>

#include "desktop/hot_keys.h"

namespace pivora {

// "❌ 登録できません（held by another client）"; empty for a registered shortcut.
std::string hotKeyRefusalText(HotKeyResult result);

}  // namespace pivora

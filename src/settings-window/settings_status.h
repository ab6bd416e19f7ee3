// The status line of the settings window's footer: the window-access permission and whether
// mouse input (the event tap) is running.
#pragma once

#include <string>

namespace pivora {

std::string settingsStatus(bool trusted, bool mouseActive);

}  // namespace pivora

// How log lines and titles name the application that owns a window or process.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/processes.h"

namespace pivora {

// The running application's localized name; "pid <n>" where the process has no
// application face or its name is empty, so a line never names nobody.
std::string applicationName(Processes& processes, std::int32_t pid);

}  // namespace pivora

// A process's start time, which tells a reused process id from the process it named.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/processes.h"

namespace pivora {

// Seconds since 1970 as the kernel records them; nothing when the desktop cannot read
// the time or gives one of 0 or less (no real process started then).
std::optional<double> processStartTime(Processes& processes, std::int32_t pid);

}  // namespace pivora

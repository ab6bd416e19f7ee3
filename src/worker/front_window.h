// Bringing one process forward with only its front window.
#pragma once

#include <cstdint>

#include "desktop/processes.h"

namespace pivora {

// Looks the process up (its status goes through `firstStatus` when given), and only
// when that succeeds activates its front window. Returns a ProcessStatus code.
std::int32_t setFrontProcessFrontWindowOnly(Processes& processes, std::int32_t pid,
                                            std::int32_t* firstStatus = nullptr);

}  // namespace pivora

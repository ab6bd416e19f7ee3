// Whether a process still exists, as signal 0 tells it.
#pragma once

#include <cstdint>

#include "desktop/processes.h"

namespace pivora {

struct ProcessPresence {
    enum class Kind : std::uint8_t { exists, gone, unknown };

    Kind kind = Kind::unknown;
    std::int32_t errorNumber = 0;  // unknown only: why the probe failed (an errno)

    static ProcessPresence exists() { return {Kind::exists, 0}; }
    static ProcessPresence gone() { return {Kind::gone, 0}; }
    static ProcessPresence unknown(std::int32_t errorNumber) { return {Kind::unknown, errorNumber}; }

    // kill(pid, 0): success and EPERM (the process exists but belongs to someone else)
    // mean it exists, ESRCH that it is gone; any other errno leaves it unknown. A pid of
    // 0 or below would signal a process group, so it is never sent: unknown with EINVAL.
    static ProcessPresence probe(Processes& processes, std::int32_t pid);

    friend bool operator==(const ProcessPresence&, const ProcessPresence&) = default;
};

}  // namespace pivora

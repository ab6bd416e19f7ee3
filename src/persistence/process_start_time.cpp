// A process's start time, filtered for values no real process can have.
#include "persistence/process_start_time.h"

namespace pivora {

std::optional<double> processStartTime(Processes& processes, std::int32_t pid) {
    const std::optional<double> start = processes.startTime(pid);
    // Written as !(> 0) so that a NaN is refused too.
    if (!start || !(*start > 0)) return std::nullopt;
    return start;
}

}  // namespace pivora

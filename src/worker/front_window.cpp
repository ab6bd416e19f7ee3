// Front-window-only activation: look the process up first, activate only when found.
#include "worker/front_window.h"

namespace pivora {

std::int32_t setFrontProcessFrontWindowOnly(Processes& processes, std::int32_t pid, std::int32_t* firstStatus) {
    const std::int32_t lookup = processes.application(pid) ? ProcessStatus::ok : ProcessStatus::processNotFound;
    if (firstStatus) *firstStatus = lookup;
    if (lookup != ProcessStatus::ok) return lookup;
    return processes.activateFrontWindow(pid);
}

}  // namespace pivora

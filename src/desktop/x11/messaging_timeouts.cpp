// The messaging timeout table.
#include "desktop/x11/messaging_timeouts.h"

namespace pivora {

// Holds the overrides and the default under one mutex and combines them only at lookup, so a
// changed default at once reaches each process without an entry of its own.
void MessagingTimeouts::setDefault(double seconds) {
    std::lock_guard lock(mutex_);
    default_ = seconds > 0 ? seconds : initialDefault;
}

void MessagingTimeouts::setForPid(std::int32_t pid, double seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) {
        perPid_[pid] = seconds;
    } else {
        perPid_.erase(pid);
    }
}

double MessagingTimeouts::forPid(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto found = perPid_.find(pid);
    return found == perPid_.end() ? default_ : found->second;
}

}  // namespace pivora

// Start times kept beside pidfds of their processes.
#include "desktop/linux/start_time_cache.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pivora {
namespace {

int pidfdOpen(std::int32_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A pidfd turns readable once its process has exited; an error says nothing of its life,
// so it counts as exited too and the time is read again.
bool exited(int pidfd) {
    pollfd polled{pidfd, POLLIN, 0};
    return poll(&polled, 1, 0) != 0;
}

}  // namespace

StartTimeCache::StartTimeCache(Reader read, std::size_t capacity) : read_(std::move(read)), capacity_(capacity) {}

StartTimeCache::~StartTimeCache() {
    for (const auto& [pid, known] : known_) close(known.pidfd);
}

std::optional<double> StartTimeCache::startTime(std::int32_t pid) {
    if (pid <= 0) return read_(pid);
    {
        std::lock_guard lock(mutex_);
        if (const auto found = known_.find(pid); found != known_.end()) {
            if (!exited(found->second.pidfd)) return found->second.start;
            close(found->second.pidfd);
            known_.erase(found);
        }
    }
    // The pidfd first, then the read: a process that is still alive after the read is the
    // one both name, so the time belongs to the pidfd's process.
    const int pidfd = pidfdOpen(pid);
    const std::optional<double> start = read_(pid);
    if (pidfd < 0) return start;
    if (!start || exited(pidfd)) {
        close(pidfd);
        return start;
    }
    std::lock_guard lock(mutex_);
    dropExited();
    if (known_.size() >= capacity_ || !known_.try_emplace(pid, Known{pidfd, *start}).second) close(pidfd);
    return start;
}

bool StartTimeCache::knownRunning(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto found = known_.find(pid);
    return found != known_.end() && !exited(found->second.pidfd);
}

void StartTimeCache::dropExited() {
    // Only on an insert, which is rare: a process is read once for its life.
    std::erase_if(known_, [](const auto& entry) {
        if (!exited(entry.second.pidfd)) return false;
        close(entry.second.pidfd);
        return true;
    });
}

}  // namespace pivora

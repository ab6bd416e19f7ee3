// The signal-0 probe of a process.
#include "persistence/process_presence.h"

#include <cerrno>

namespace pivora {

ProcessPresence ProcessPresence::probe(Processes& processes, std::int32_t pid) {
    if (pid <= 0) return unknown(EINVAL);
    const int error = processes.signalZero(pid);
    if (error == 0 || error == EPERM) return exists();
    if (error == ESRCH) return gone();
    return unknown(error);
}

}  // namespace pivora

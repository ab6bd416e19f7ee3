// Polls the pidfds of watched processes; a pidfd becomes readable when its process exits.
#include "desktop/linux/pidfd_watcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace pivora {
namespace {

// Watches processes through one pidfd each, all polled by a single thread that calls the exit
// handler. watch() puts a pidfd into the map under the mutex and then writes to the eventfd, which
// gets the thread out of poll() to build its list from the map again. The destructor stops the
// thread the same way and closes the remaining pidfds only after joining it.
int pidfdOpen(std::int32_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

PidfdWatcher::PidfdWatcher(ExitHandler onExit)
    : onExit_(std::move(onExit)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { run(); });
}

PidfdWatcher::~PidfdWatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    for (const auto& [pid, fd] : pidfds_) close(fd);
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool PidfdWatcher::watch(std::int32_t pid) {
    if (pid <= 0) return false;
    {
        std::lock_guard lock(mutex_);
        if (pidfds_.count(pid)) return true;
    }
    const int fd = pidfdOpen(pid);
    if (fd < 0) {
        if (errno != ESRCH) return false;
        // ESRCH means the process is already gone, so its exit is reported here, on the caller's
        // thread and without the mutex.
        onExit_(pid);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (!pidfds_.emplace(pid, fd).second) {
            // Another call added the same pid between the two locks; its pidfd stays and this one
            // is surplus.
            close(fd);
            return true;
        }
    }
    wake();
    return true;
}

void PidfdWatcher::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

void PidfdWatcher::run() {
    pthread_setname_np(pthread_self(), "PivoraPoC.pidfd");
    std::vector<pollfd> fds;
    std::vector<std::int32_t> pids;
    for (;;) {
        // Slot 0 is the eventfd; the 0 in pids keeps both lists on the same index.
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        pids.assign(1, 0);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            for (const auto& [pid, fd] : pidfds_) {
                fds.push_back({fd, POLLIN, 0});
                pids.push_back(pid);
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            // Reading resets the eventfd's counter; otherwise poll() would keep returning at once.
            std::uint64_t count;
            (void)!read(wakeFd_, &count, sizeof count);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            {
                std::lock_guard lock(mutex_);
                pidfds_.erase(pids[i]);
            }
            close(fds[i].fd);
            // Called without the mutex, so the handler may call watch().
            onExit_(pids[i]);
        }
    }
}

}  // namespace pivora

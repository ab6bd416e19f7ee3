// Process exits as the kernel reports them: one pidfd per watched process, polled by one
// thread. A pidfd names one process instance, so a reused pid is never mistaken for it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace pivora {

class PidfdWatcher {
public:
    using ExitHandler = std::function<void(std::int32_t pid)>;

    explicit PidfdWatcher(ExitHandler onExit);
    PidfdWatcher(const PidfdWatcher&) = delete;
    PidfdWatcher& operator=(const PidfdWatcher&) = delete;
    ~PidfdWatcher();

    // False when the kernel offers no pidfd for the pid for another reason than the
    // process being gone (which is reported as an exit at once).
    bool watch(std::int32_t pid);

private:
    void run();
    void wake();

    ExitHandler onExit_;
    int wakeFd_ = -1;  // eventfd: a new pid to poll, or stop
    std::mutex mutex_;
    std::unordered_map<std::int32_t, int> pidfds_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pivora

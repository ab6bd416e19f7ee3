// Start times of processes, read once per process instance. A pidfd kept open beside each
// time proves with one poll, and no read of /proc, that its pid still names the process the
// time was read from: a pid is free for reuse only after its process has exited, and the
// exit makes the pidfd readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pivora {

class StartTimeCache {
public:
    // Reads the start time of the process that has the pid now.
    using Reader = std::function<std::optional<double>(std::int32_t pid)>;

    // Keeps at most `capacity` pidfds; processes beyond are read every time.
    explicit StartTimeCache(Reader read, std::size_t capacity = 256);
    StartTimeCache(const StartTimeCache&) = delete;
    StartTimeCache& operator=(const StartTimeCache&) = delete;
    ~StartTimeCache();

    // What `read` gives now, from memory while the process it was read from lives.
    std::optional<double> startTime(std::int32_t pid);

    // True when a pidfd is kept for the pid and its process has not exited: the pid names a
    // running process. False says nothing (no pidfd kept, or the pid may have been reused).
    bool knownRunning(std::int32_t pid);

private:
    struct Known {
        int pidfd = -1;
        double start = 0;
    };

    // Closes the pidfds of processes that have exited; the caller holds the lock.
    void dropExited();

    const Reader read_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::int32_t, Known> known_;
};

}  // namespace pivora

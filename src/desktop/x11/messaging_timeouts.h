// How long a request through an element may wait for the window manager: a default, set
// through the system-wide element, and per-process overrides. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace pivora {

class MessagingTimeouts {
public:
    static constexpr double initialDefault = 6.0;

    // A value of 0 or less removes the setting (back to 6 s, or to the default).
    void setDefault(double seconds);
    void setForPid(std::int32_t pid, double seconds);
    double forPid(std::int32_t pid);

private:
    std::mutex mutex_;
    double default_ = initialDefault;
    std::unordered_map<std::int32_t, double> perPid_;
};

}  // namespace pivora

// One running program per user and X display: an advisory lock on a file in the user's
// runtime folder. The kernel releases it when the process ends, however it ends, so a
// crashed run never blocks the next one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pivora {

class SingleInstance {
public:
    enum class Outcome {
        acquired,        // this process is the one
        alreadyRunning,  // another process holds the lock
        unavailable,     // the lock file cannot be opened or locked; see error()
    };

    // "<folder>/ostrel-display-<name>.lock", named after the display without its screen
    // number (":0.1" and ":0" are one display), every character but letters, digits, "."
    // and "-" written "_": ":0" gives "ostrel-display-0.lock", "host:10.0"
    // "ostrel-display-host-10.lock".
    static std::filesystem::path lockPath(const std::filesystem::path& folder, std::string_view displayName);

    // Takes the lock at `file`, creating the file (mode 0600) when needed; never waits.
    explicit SingleInstance(const std::filesystem::path& file);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();  // releases the lock

    Outcome outcome() const { return outcome_; }
    // Why the lock is unavailable; empty otherwise.
    const std::string& error() const { return error_; }

private:
    int descriptor_ = -1;
    Outcome outcome_ = Outcome::unavailable;
    std::string error_;
};

}  // namespace pivora

// One running program per user's files: an advisory lock on a file beside the defaults file,
// which every instance would otherwise rewrite from its own slots, whatever display it runs
// on. The kernel releases the lock when the process ends, however it ends, so a crashed run
// never blocks the next one.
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

    // "instance.lock" in the folder of `defaultsFile`: two starts that would share the file
    // share the lock, whatever their DISPLAY says.
    static std::filesystem::path lockPathFor(const std::filesystem::path& defaultsFile);

    // Takes the lock at `file`, creating the file (mode 0600) when needed; never waits. Once
    // it holds the lock it writes `display` into the file for a second start to name.
    SingleInstance(const std::filesystem::path& file, std::string_view display);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();  // releases the lock

    Outcome outcome() const { return outcome_; }
    // Why the lock is unavailable; empty otherwise.
    const std::string& error() const { return error_; }
    // When already running: the display the running instance wrote, empty when it could not
    // write it.
    const std::string& runningDisplay() const { return runningDisplay_; }

private:
    void writeDisplay(std::string_view display) const;
    void readDisplay();

    int descriptor_ = -1;
    Outcome outcome_ = Outcome::unavailable;
    std::string error_;
    std::string runningDisplay_;
};

}  // namespace pivora

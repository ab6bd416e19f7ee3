// When this boot began, in seconds since 1970, fixed once per boot.
//
// The kernel's own figure (btime in /proc/stat) is wall-clock time minus uptime, so it
// moves whenever the clock is stepped; start times computed from it would change between
// two runs of the program and no longer prove a process's identity. The first value
// computed in a boot is kept in a file, keyed by the boot id, and reused after that.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace pivora {

class BootTime {
public:
    // `stateFolder` holds the file "boot-time" ("<boot id> <seconds>"); empty = no file,
    // the value is then fixed for this instance only.
    explicit BootTime(std::filesystem::path stateFolder);

    // Computed (or read) on first use; nothing when the boot id cannot be read.
    std::optional<double> seconds();
    // This boot's id, read on first use; nothing when it cannot be read.
    std::optional<std::string> id();

private:
    std::optional<double> load();

    const std::filesystem::path folder_;
    std::once_flag once_;
    std::optional<std::string> id_;
    std::optional<double> seconds_;
};

}  // namespace pivora

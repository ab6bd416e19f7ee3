// A process of the simulated desktop, as a test describes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/processes.h"

namespace pivora {

struct SimProcessSpec {
    std::int32_t pid = 0;
    // The kernel's start time in seconds since 1970; nullopt when it cannot be read.
    std::optional<double> startTime = 1'700'000'000.0;
    // The same start in boot clock ticks; nullopt: it cannot be read.
    std::optional<BootStart> bootStart{};
    std::string name{};
    std::string bundleIdentifier{};
    std::optional<double> launchDate{};
    // What icon() gives, whatever the size asked.
    std::optional<ApplicationIcon> icon{};
    // false: a process without an application face (no application(), signal 0 still works).
    bool application = true;
};

}  // namespace pivora

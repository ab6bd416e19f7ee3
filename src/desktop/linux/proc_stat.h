// Reading a process's start time out of /proc/PID/stat.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pivora {

// Field 22 (starttime, clock ticks after boot) of a /proc/PID/stat line. The command name
// in field 2 may hold blanks and parentheses, so fields are counted after its last ')'.
std::optional<std::uint64_t> parseStartTicks(std::string_view statLine);

// Whether the state (field 3) says the process has exited: a zombie its parent has not
// reaped yet, or one being reaped.
bool statSaysExited(std::string_view statLine);

}  // namespace pivora

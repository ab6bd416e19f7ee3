// Parsing /proc/PID/stat (proc(5)).
#include "desktop/x11/proc_stat.h"

#include <charconv>

namespace pivora {

// Reads the process start time, in clock ticks, by counting space-separated fields from the last
// closing parenthesis, because the command name may itself hold spaces and parentheses.
std::optional<std::uint64_t> parseStartTicks(std::string_view statLine) {
    const std::size_t commEnd = statLine.rfind(')');
    if (commEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = statLine.substr(commEnd + 1);
    constexpr int startTimeField = 22;
    int field = 2;  // the command name just ended
    while (!rest.empty()) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        // The first token after the name is field 3, so the start time is the 20th token taken.
        if (++field == startTimeField) {
            std::uint64_t ticks = 0;
            const auto [ptr, error] = std::from_chars(token.data(), token.data() + token.size(), ticks);
            // The whole token must be a number that fits: "12x" or an overflow gives nothing.
            if (error != std::errc() || ptr != token.data() + token.size()) return std::nullopt;
            return ticks;
        }
    }
    return std::nullopt;
}

}  // namespace pivora

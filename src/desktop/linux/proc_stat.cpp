// Parsing /proc/PID/stat (proc(5)).
#include "desktop/linux/proc_stat.h"

#include <charconv>

namespace pivora {
namespace {

// Field `wanted` (counted from 1) of the line; nothing when the line has fewer.
std::optional<std::string_view> field(std::string_view statLine, int wanted) {
    const std::size_t commEnd = statLine.rfind(')');
    if (commEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = statLine.substr(commEnd + 1);
    int number = 2;  // the command name just ended
    while (!rest.empty()) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (++number == wanted) return rest.substr(0, end);
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> parseStartTicks(std::string_view statLine) {
    constexpr int startTimeField = 22;
    const std::optional<std::string_view> token = field(statLine, startTimeField);
    if (!token) return std::nullopt;
    std::uint64_t ticks = 0;
    const auto [ptr, error] = std::from_chars(token->data(), token->data() + token->size(), ticks);
    if (error != std::errc() || ptr != token->data() + token->size()) return std::nullopt;
    return ticks;
}

bool statSaysExited(std::string_view statLine) {
    constexpr int stateField = 3;
    const std::optional<std::string_view> state = field(statLine, stateField);
    // Z: a zombie, which has exited and waits for its parent; X: being reaped.
    return state && (*state == "Z" || *state == "X");
}

}  // namespace pivora

// Small pieces that switching and its verification share.
#include "engine/switch_support.h"

#include <algorithm>

namespace pivora {

std::optional<CGWin> frontWindowAt(const std::vector<CGWin>& windows, Point point) {
    const auto found =
        std::find_if(windows.begin(), windows.end(), [point](const CGWin& w) { return w.bounds.contains(point); });
    if (found == windows.end()) return std::nullopt;
    return *found;
}

std::string optionalText(std::optional<bool> value) {
    if (!value) return "nil";
    return *value ? "Optional(true)" : "Optional(false)";
}

}  // namespace pivora

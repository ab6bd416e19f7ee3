// Small pieces that switching and its verification share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"
#include "platform/window_server.h"

namespace pivora {

// The first window of `windows` (front to back) whose bounds contain the point.
std::optional<CGWin> frontWindowAt(const std::vector<CGWin>& windows, Point point);

// "Optional(true)", "Optional(false)" or "nil", as the switch lines write a Boolean that
// may be unknown.
std::string optionalText(std::optional<bool> value);

// A status or error code as the step texts write it: signed decimal.
template <typename Code>
std::string codeText(Code code) {
    return std::to_string(static_cast<long long>(code));
}

}  // namespace pivora

// Which window-server window a registered window is, and how that was established.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pivora {

struct WindowProof {
    std::uint32_t windowID = 0;  // the window-server number ("CG#")
    std::int32_t pid = 0;
    std::optional<double> processStart;  // seconds since 1970
    // How the window was told apart: "unique frame", "only window left at this frame",
    // "front of stack (hit-test)", ...
    std::string method;

    friend bool operator==(const WindowProof&, const WindowProof&) = default;
};

}  // namespace pivora

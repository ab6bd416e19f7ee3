// Reads the launch environment.
#include "app/launch_environment.h"

#include <string_view>

namespace pivora {

// Reads the variables through the given function and turns a missing one into an empty view, so
// that unset and empty count alike.
LaunchEnvironment LaunchEnvironment::read(const Getenv& getenv) {
    const auto value = [&](const char* name) -> std::string_view {
        const char* text = getenv(name);
        return text ? std::string_view(text) : std::string_view();
    };
    LaunchEnvironment environment;
    environment.displayName = std::string(value("DISPLAY"));
    // An empty WAYLAND_DISPLAY leaves the decision to the session type.
    environment.wayland = !value("WAYLAND_DISPLAY").empty() || value("XDG_SESSION_TYPE") == "wayland";
    return environment;
}

}  // namespace pivora

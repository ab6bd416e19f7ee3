// Reads the launch environment.
#include "app/launch_environment.h"

#include <string_view>

namespace pivora {

LaunchEnvironment LaunchEnvironment::read(const Getenv& getenv) {
    const auto value = [&](const char* name) -> std::string_view {
        const char* text = getenv(name);
        return text ? std::string_view(text) : std::string_view();
    };
    LaunchEnvironment environment;
    environment.displayName = std::string(value("DISPLAY"));
    environment.wayland = !value("WAYLAND_DISPLAY").empty() || value("XDG_SESSION_TYPE") == "wayland";
    const std::filesystem::path runtime(value("XDG_RUNTIME_DIR"));
    if (runtime.is_absolute()) environment.runtimeFolder = runtime;
    return environment;
}

}  // namespace pivora

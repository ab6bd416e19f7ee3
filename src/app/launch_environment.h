// What the program reads from its environment when it starts: the X display it runs on,
// whether the session is a Wayland one, and the user's runtime folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pivora {

struct LaunchEnvironment {
    // Gives a variable's value, or nullptr when it is not set.
    using Getenv = std::function<const char*(const char* name)>;

    std::string displayName;  // $DISPLAY; empty when unset
    // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland": only X11 (Xwayland) windows
    // can be managed there.
    bool wayland = false;
    // $XDG_RUNTIME_DIR when it is an absolute path (the XDG base directory rules ignore a
    // relative one).
    std::optional<std::filesystem::path> runtimeFolder;

    static LaunchEnvironment read(const Getenv& getenv);
};

}  // namespace pivora

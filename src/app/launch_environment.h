// What the program reads from its environment when it starts: the X display it runs on and
// whether the session is a Wayland one.
#pragma once

#include <functional>
#include <string>

namespace pivora {

struct LaunchEnvironment {
    // Gives a variable's value, or nullptr when it is not set.
    using Getenv = std::function<const char*(const char* name)>;

    std::string displayName;  // $DISPLAY; empty when unset
    // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland": only X11 (Xwayland) windows
    // can be managed there.
    bool wayland = false;

    static LaunchEnvironment read(const Getenv& getenv);
};

}  // namespace pivora

// The guide's model: whether the desktop lets us read and move other applications' windows
// (on X11: an EWMH window manager runs), the status text under its check button, and the
// once-per-account rule for showing it by itself at launch. Main thread.
#pragma once

#include <functional>
#include <string>

namespace pivora {

class Defaults;

class AccessibilityGuide {
public:
    // Set when the guide was shown at a launch; never cleared.
    static constexpr const char* shownKey = "accessibilityGuideShownV1";

    // `check` answers whether window access is granted now.
    AccessibilityGuide(Defaults& defaults, std::function<bool()> check);

    // Runs at every check that finds access granted, not only the first.
    std::function<void()> onGranted;

    bool trusted() const { return trusted_; }
    const std::string& message() const { return message_; }

    // Checks again; when granted, says so and runs onGranted.
    void refresh();
    // The re-check button: as refresh(), and says so when still not granted.
    void confirm();
    // Checks; true only without access and when the guide never showed itself before, which
    // it then remembers.
    bool shouldShowAtLaunch();

private:
    Defaults& defaults_;
    const std::function<bool()> check_;
    bool trusted_ = false;
    std::string message_;
};

}  // namespace pivora

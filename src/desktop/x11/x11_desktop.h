// The X11 desktop backend's one entry point.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/desktop.h"
#include "desktop/hot_keys.h"

namespace pivora {

struct X11Options {
    std::string displayName;            // empty: $DISPLAY
    std::filesystem::path stateFolder;  // keeps the boot time cache; empty: no cache
    // Takes, on any thread, a log line about what the desktop leaves out of a client's
    // properties; none: not told.
    std::function<void(const std::string&)> note = {};
};

// The desktop of an X display, with its global shortcuts. They are grabbed on the
// desktop's own event connection: a press comes in order with the events the desktop
// mirrors, so the decision it leads to sees the desktop as of the press without a round
// trip of its own.
class X11Desktop : public Desktop {
public:
    // Their handlers run on the desktop's event thread. They live as long as the desktop.
    virtual HotKeys& hotKeys() = 0;
};

// Connects to the X display. nullptr and the reason in `error` when there is no display or
// its XKB cannot tell auto-repeats.
std::unique_ptr<X11Desktop> connectX11Desktop(const X11Options& options, std::string& error);

}  // namespace pivora

// What this program's own windows (the overlay panels, the settings window) need of the
// display server.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/geometry.h"

namespace pivora {

class OwnWindows {
public:
    OwnWindows() = default;
    OwnWindows(const OwnWindows&) = delete;
    OwnWindows& operator=(const OwnWindows&) = delete;
    virtual ~OwnWindows() = default;

    // Whether windows with alpha are blended on screen, that is, a compositing manager runs.
    // Asked anew each time, since a compositor can start and stop while we run. Any thread;
    // false when it cannot be told.
    virtual bool compositorRunning() = 0;

    // Asks the window manager to keep our managed window above the normal windows, or no
    // longer. False when the request could not be sent.
    virtual bool setKeepAbove(std::uint32_t window, bool above) = 0;

    // Asks the window manager to order our managed window below `sibling`, a foreign
    // window, or below every normal window without one. False when the request could not
    // be sent.
    virtual bool orderBelow(std::uint32_t window, std::optional<std::uint32_t> sibling) = 0;

    // Asks the window manager to order our managed window above `sibling`, another of our
    // windows in the same layer. False when the request could not be sent.
    virtual bool orderAbove(std::uint32_t window, std::uint32_t sibling) = 0;

    // Keeps our window `upper` above our window `lower` from now on: whenever the window
    // manager stacks `lower` over it (a click on `lower`'s title bar raises it without
    // making it active), `upper` is ordered above it again at once. Replaces the pair kept
    // before. A backend that cannot follow the stacking does nothing.
    virtual void keepOrderedAbove(std::uint32_t /*upper*/, std::uint32_t /*lower*/) {}

    // Asks the window manager to put our managed window's client with its top-left corner at
    // `origin` (root pixels), its size as the manager has it now, whatever the toolkit last
    // heard. False when the request could not be sent.
    virtual bool place(std::uint32_t /*window*/, Point /*origin*/) { return false; }

    // Marks our window, before its first showing, to appear on every desktop and in no
    // taskbar or pager. False when the marks could not be set.
    virtual bool showOnEveryDesktop(std::uint32_t window) = 0;
};

}  // namespace pivora

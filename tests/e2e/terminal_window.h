// A real terminal on the virtual desktop: xterm, which asks in WM_NORMAL_HINTS for sizes in
// whole character cells over a base size, as terminals and editors do, so that a frame the
// window manager gives it seldom matches a slot exactly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "support/spawned_program.h"
#include "worker/window_server.h"

namespace pivora {

class TerminalWindow {
public:
    // Starts xterm titled `title`, asking for its frame's top-left at (x, y), its output in `folder`,
    // and waits until the window manager lists its window; window() then names it, else its
    // number is 0.
    TerminalWindow(const std::string& title, int x, int y, const std::filesystem::path& folder,
                   const WindowServer& windows);
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;
    // Ends it as a logout does, and reaps it.
    ~TerminalWindow();

    const Element& window() const { return window_; }

    // The size step it asks for (its resize increments), read from the server; nothing when
    // the hints cannot be read.
    std::optional<Size> cell() const;

private:
    SpawnedProgram process_;
    Element window_;
};

// Whether `frame` lies on `slot` as well as a window that sizes in steps of `step` can: the
// same top-left, and each side short of the slot's by less than one step (a few pixels of
// rounding allowed, as slots are not whole pixels).
bool fillsSlot(const Rect& frame, const Rect& slot, Size step);

}  // namespace pivora

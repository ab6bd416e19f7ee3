// Other applications' on-screen windows, front to back, and their log description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/processes.h"
#include "desktop/window_list.h"

namespace pivora {

struct CGWin {
    std::int64_t number = 0;
    std::int32_t pid = 0;
    Rect bounds;
    bool fullScreen = false;
    friend bool operator==(const CGWin&, const CGWin&) = default;
};

class WindowServer {
public:
    WindowServer(WindowList& windowList, Processes& processes) : windowList_(windowList), processes_(processes) {}

    // Layer-0 windows of other processes, at least 60 x 60 and not fully transparent;
    // empty when the server gives no list.
    std::vector<CGWin> onScreen() const;

    // "none", or "<app name or pid N>#<number><rect>", e.g. "Files#4711(0,25 1440x875)".
    std::string describe(const std::optional<CGWin>& window) const;

private:
    WindowList& windowList_;
    Processes& processes_;
};

}  // namespace pivora

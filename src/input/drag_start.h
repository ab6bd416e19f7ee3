// The window under the pointer when a drag began: the drag's subject, from the press to
// the resolution on the worker.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/geometry.h"

namespace pivora {

struct DragStart {
    Point pointer;         // the press position
    std::int32_t pid = 0;  // the window's owner
    std::string appName;   // the owner's name as the window list gives it
    std::int64_t number = 0;
    Rect frame;  // window-server bounds at the press: the pre-drag frame
    // The frame spans its display's visible width or height at the press, all but the
    // move test's tolerance (a maximised window): the manager may move it along the other
    // axis only (KWin slides a maximised window sideways, whichever way the pointer goes).
    bool spansWidth = false;
    bool spansHeight = false;

    friend bool operator==(const DragStart&, const DragStart&) = default;
};

}  // namespace pivora

// What the open-window scanner gathers about one stack of an application's windows at one
// frame, for the check of which of them is in front.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/element.h"
#include "persistence/ax_window_fact.h"
#include "persistence/cgwindow_fact.h"

namespace pivora {

struct StackFrontFacts {
    std::vector<CGWindowFact> stackBefore;  // on-screen windows at the frame, front to back
    std::vector<CGWindowFact> stackAfter;   // the same, read again at the end
    // The windows hit-tested on the uncovered left and right halves of the front window
    // (0 to 2 entries), and their process ids; nothing where a hit test failed.
    std::vector<std::optional<Element>> hits;
    std::vector<std::optional<std::int32_t>> hitPIDs;
    std::vector<AXWindowFact> axAtFrame;  // the application's windows at the frame
    std::optional<Element> main;          // the application's main window
    std::optional<double> startBefore;    // process start, seconds since 1970
    std::optional<double> startAfter;
};

}  // namespace pivora

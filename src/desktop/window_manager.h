// The running window manager as the rest of the system needs to know it: its name, what it
// offers and which drags it takes for its own.
#pragma once

#include <string>

#include "desktop/event_flags.h"

namespace pivora {

struct WindowManagerFacts {
    std::string name;  // as it names itself
    // Held alone, a left drag anywhere on a window moves it (its stock binding); 0 when the
    // manager is not one we know.
    EventFlags moveModifier = 0;
    // Shift held while a window is dragged makes the manager tile or snap it.
    bool shiftTiles = false;
    // What it offers, for the log: how windows are raised, whether a round trip through it
    // exists.
    std::string capabilities;

    friend bool operator==(const WindowManagerFacts&, const WindowManagerFacts&) = default;
};

}  // namespace pivora

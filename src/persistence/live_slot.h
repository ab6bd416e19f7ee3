// The slot engine's registrations as the registration store reads them: one value per slot
// that holds windows, each window with what proves and re-reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"

namespace pivora {

struct LiveSlot {
    struct Item {
        Uuid id;  // the registration's
        std::int32_t pid = 0;
        std::optional<Rect> frame;  // read when the list was built; nothing when unreadable
        std::optional<WindowProof> proof;
        // Reads the window's frame again at each call. The two functions hold the window's
        // element and are used on the worker thread only.
        std::function<std::optional<Rect>()> currentFrame;
        // Whether an element is this registration's window.
        std::function<bool(const Element&)> matchesElement;
        // Whether the window reads as minimised now; empty where nothing can tell.
        std::function<bool()> isMinimized;
    };

    std::string display;  // the display identifier
    int slot = 0;         // the slot index, 0 to 3
    int current = -1;     // index into items of the shown window; -1 while it is undetermined
    std::vector<Item> items;
};

}  // namespace pivora

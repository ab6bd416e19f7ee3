// One registered window of the slot engine. The slot lists and the delayed steps that
// still judge it after it left them share it; worker thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"

namespace pivora {

// Entries are told apart by identity; windows by element.
struct SlotEntry {
    SlotEntry(Element element, std::int32_t pid, std::string appName, std::string title);

    const Uuid id;    // new for every registration
    Element element;  // replaced only when a revalidation renews it
    const std::int32_t pid;
    const std::string appName;
    std::string title;                   // refreshed by every publish
    std::optional<std::string> warning;  // placement
    // The frame the last placement left the window at, onto which slot frame.
    struct Placement {
        Rect slotFrame;
        Rect frame;
    };
    std::optional<Placement> lastPlacement;
    std::optional<std::string> unavailable;  // why the window is held; absent while available
    std::optional<double> processStart;      // fixed by the first pass that reads it
    std::optional<WindowProof> proof;
    std::optional<std::string> persistWarning;

    // The application name, " — " and the title; the name alone when the title is empty.
    std::string label() const;
};

}  // namespace pivora

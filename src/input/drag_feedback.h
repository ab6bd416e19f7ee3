// What a drag shows while it goes on, as the drag registrar drives it: the slot outlines
// of every active display and the card that follows the pointer towards the settings
// window's drop areas. The panels themselves live in the overlay folder. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/geometry.h"
#include "display/slot_id.h"
#include "display/slot_key.h"

namespace pivora {

class SlotOutlines {
public:
    SlotOutlines() = default;
    SlotOutlines(const SlotOutlines&) = delete;
    SlotOutlines& operator=(const SlotOutlines&) = delete;
    virtual ~SlotOutlines() = default;

    // Every slot of every active display outlined, `highlight` emphasised; redrawn only
    // where something changed.
    virtual void show(const std::optional<SlotKey>& highlight) = 0;
    virtual void hide() = 0;
};

class PointerCard {
public:
    PointerCard() = default;
    PointerCard(const PointerCard&) = delete;
    PointerCard& operator=(const PointerCard&) = delete;
    virtual ~PointerCard() = default;

    // Prepares the card for the application's window; the first follow shows it.
    virtual void show(std::int32_t pid, const std::string& appName, const std::string& title) = 0;
    // Moves the card beside the pointer (global coordinates) while it is active.
    virtual void follow(Point pointer, std::optional<SlotID> hover) = 0;
    // Shrinks the card into `target` (global coordinates) and fades it out.
    virtual void absorb(const Rect& target) = 0;
    virtual void dismiss() = 0;
};

}  // namespace pivora

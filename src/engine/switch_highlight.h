// The switch highlight: when a shortcut or the wheel switches a slot, a frame in the accent
// colour with a soft inner glow shows over the slot and fades out in 0.12 s, without waiting
// for the switch or knowing how it went. One panel per slot, created at its first flash and
// reused. Main thread.
#pragma once

#include <memory>
#include <unordered_map>

#include "desktop/geometry.h"
#include "display/slot_key.h"

namespace pivora {

class OverlayPanel;

class SwitchHighlight {
public:
    SwitchHighlight();
    SwitchHighlight(const SwitchHighlight&) = delete;
    SwitchHighlight& operator=(const SwitchHighlight&) = delete;
    ~SwitchHighlight();

    // Flashes the slot `side` just inside `slotFrame` (global coordinates). Flashes of one
    // slot take its panel over from each other, so the newest one decides when it goes (at
    // the latest 0.4 s after it); flashes of different slots are independent.
    void flash(const SlotKey& side, const Rect& slotFrame);

private:
    std::unordered_map<SlotKey, std::unique_ptr<OverlayPanel>> panels_;
};

}  // namespace pivora

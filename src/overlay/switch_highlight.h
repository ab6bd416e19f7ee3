// The switch highlight: when a shortcut or the wheel switches a slot, a frame in the accent
// colour with a soft inner glow shows just inside the slot and fades out in 0.12 s, without
// waiting for the switch or knowing how it went. Flashes of one slot take its panel over, so
// the newest one decides when it goes (at the latest 0.4 s after it).
#pragma once

#include "display/slot_key.h"
#include "overlay/panel_owner.h"

namespace pivora {

using SwitchHighlight = PanelOwner<SlotKey>;

const OverlayStyle& switchHighlightStyle();

}  // namespace pivora

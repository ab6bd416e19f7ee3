// Putting a registered window onto its slot's frame, as registering, realigning and a
// switch do.
#pragma once

#include <optional>
#include <string>

#include "desktop/accessibility.h"
#include "desktop/geometry.h"
#include "engine/slot_entry.h"
#include "log/log.h"
#include "worker/ax.h"

namespace pivora {

// Moves and sizes the entry's window onto `target`, logs the frame it got and keeps it as
// the entry's last placement; the entry's warning becomes the placement warnings joined by
// "; ", or nothing when the frame read back is right.
void applyFrame(Accessibility& accessibility, const AX& ax, Log& log, SlotEntry& entry, const Rect& target);

}  // namespace pivora

// Which slots the settings window's hidden-slot list shows for the edited display, what it
// calls them and how high it grows. Plain logic, main thread.
#pragma once

#include <string>
#include <vector>

#include "display/slot_key.h"
#include "engine/slot_snapshot.h"
#include "settings-window/edited_display.h"

namespace pivora {

class DisplayRegistry;

namespace HiddenSlotList {

// The slots no active display shows that still hold windows: the edited display's own, and
// on the main display's page (or without any display) those of displays that are not
// active. None while the edited display is switched off. In slot-key order.
std::vector<SlotKey> hidden(const SlotSnapshot& snapshot, const DisplayRegistry& displays, const EditedDisplay& edited);

// The slots the list offers: the edited display's slot numbers beyond its layout's cells,
// as places to park windows, and `hidden`; once each, in slot-key order.
std::vector<SlotKey> targets(const std::vector<SlotKey>& hidden, const DisplayRegistry& displays,
                             const EditedDisplay& edited);

// "スロット<n>" on an active display, else the display's name, a blank and n (n from 1).
std::string groupName(const SlotKey& slot, const DisplayRegistry& displays);

// The tallest the list may grow: what the tallest slot area leaves below the visible one,
// but never under 84.
double maxListHeight(double reservedHeight, double areaHeight);
// The list's height for its content: at least 24, at most `maxHeight`.
double listHeight(double contentHeight, double maxHeight);

}  // namespace HiddenSlotList
}  // namespace pivora

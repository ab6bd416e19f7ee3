// The order of slot keys: by their display's place in the active-display list (inactive
// displays after every active one), then by slot. It compares against one copy of the
// active list, so a sort stays consistent while the registry is reconfigured.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/slot_key.h"

namespace pivora {

class SlotKeyOrder {
public:
    explicit SlotKeyOrder(std::vector<std::string> activeIDs);

    // The display's index in the active list; for an inactive display the number of active
    // displays plus a hash of its identifier below 1000, the same for the life of the process.
    int position(std::string_view display) const;

    // Keys of two inactive displays that share a position stay grouped by display, so
    // a display's slots are always together and in slot order.
    bool operator()(const SlotKey& a, const SlotKey& b) const;

private:
    std::vector<std::string> activeIDs_;
};

}  // namespace pivora

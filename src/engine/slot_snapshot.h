// What the interface sees of the slot engine: a value built on the worker at every
// change of the model and handed to the main thread. It holds no element and no
// reference into the model.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/slot_key.h"
#include "persistence/uuid.h"

namespace pivora {

struct SlotSnapshot {
    // One registered window; the settings window's lists use `id` as the row identity.
    struct Item {
        Uuid id;
        std::string label;                          // the application name, " — " and the title, or the name alone
        bool isCurrent = false;                     // the window the slot shows; false while that is undetermined
        std::optional<std::string> warning;         // placement
        std::optional<std::string> persistWarning;  // why the registration is not saved

        friend bool operator==(const Item&, const Item&) = default;
    };

    // Every visible slot (an empty list when it holds nothing) and every other slot the
    // engine has ever held windows in; each list in slot order. Keyed without an order,
    // since the order of slot keys moves with the display configuration: sort the keys
    // with DisplayRegistry::keyOrder() where order matters.
    std::unordered_map<SlotKey, std::vector<Item>> slots;
    // Per slot, the saved windows of an earlier run that were not restored; slots without
    // any are absent.
    std::unordered_map<SlotKey, int> unrestored;

    friend bool operator==(const SlotSnapshot&, const SlotSnapshot&) = default;
};

}  // namespace pivora

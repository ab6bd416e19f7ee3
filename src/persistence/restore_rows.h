// The rows of the restore confirmation window: one per candidate, with the open windows
// offered for it. Plain values, built by the candidates' controller and shown by the window.
#pragma once

#include <string>
#include <vector>

#include "persistence/restore_candidates.h"
#include "persistence/uuid.h"

namespace pivora {

// One open window offered for a row.
struct RestoreOptionModel {
    Uuid id;  // the option of the listing it came from
    std::string label;

    friend bool operator==(const RestoreOptionModel&, const RestoreOptionModel&) = default;
};

struct RestoreRowModel {
    CandidateRowKey key;
    std::string place;           // "<display> ・ <slot>"
    std::string appName;         // the application the lost window belonged to
    bool available = false;      // its display is active now
    bool positionKnown = false;  // the former position in the slot could be determined
    std::vector<RestoreOptionModel> options;

    // Distinct for distinct keys: the display's length comes first, so no display text can
    // run into the numbers.
    std::string id() const {
        return std::to_string(key.display.size()) + ":" + key.display + "|" + std::to_string(key.slot) + "|" +
               std::to_string(key.group) + "|" + std::to_string(key.index);
    }

    friend bool operator==(const RestoreRowModel&, const RestoreRowModel&) = default;
};

}  // namespace pivora

// The "MODEL " log line: every visible or occupied slot with its windows, the shown one
// marked, and whether any window is registered twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/element.h"

namespace pivora {

struct ModelLineSlot {
    std::string name;  // the slot's log name
    bool active = false;
    std::vector<std::string> appNames;  // in slot order
    std::int64_t shown = 0;             // marked with "▶"
};

// "MODEL Left=[▶A, B] | Right=[] | invariant=OK": the slots in the given order, leaving out
// inactive ones without windows; "invariant=VIOLATION duplicates=<n>" when n > 0.
std::string modelLine(const std::vector<ModelLineSlot>& slots, std::size_t duplicates);

// The number of pairs of positions i < j holding equal elements: a window registered three
// times makes three pairs.
std::size_t duplicatePairs(const std::vector<Element>& elements);

}  // namespace pivora

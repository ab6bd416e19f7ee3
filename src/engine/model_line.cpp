// The "MODEL " log line.
#include "engine/model_line.h"

namespace pivora {

std::string modelLine(const std::vector<ModelLineSlot>& slots, std::size_t duplicates) {
    std::string parts;
    bool first = true;
    for (const ModelLineSlot& slot : slots) {
        if (!slot.active && slot.appNames.empty()) continue;
        if (!first) parts += " | ";
        first = false;
        parts += slot.name + "=[";
        for (std::size_t i = 0; i < slot.appNames.size(); ++i) {
            if (i > 0) parts += ", ";
            if (static_cast<std::int64_t>(i) == slot.shown) parts += "▶";
            parts += slot.appNames[i];
        }
        parts += "]";
    }
    const std::string invariant = duplicates == 0 ? "OK" : "VIOLATION duplicates=" + std::to_string(duplicates);
    return "MODEL " + parts + " | invariant=" + invariant;
}

std::size_t duplicatePairs(const std::vector<Element>& elements) {
    // Every pair is compared: the count tells how far the one-registration-per-window
    // rule is broken, not only whether it is.
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            if (elements[i] == elements[j]) ++pairs;
        }
    }
    return pairs;
}

}  // namespace pivora

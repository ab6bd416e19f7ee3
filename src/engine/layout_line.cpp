// The "LAYOUT:" log line.
#include "engine/layout_line.h"

#include <algorithm>

#include "engine/quoted_text.h"
#include "worker/rect.h"

namespace pivora {

namespace {

std::string quotedList(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ", ") + quotedText(texts[i]);
    return list + "]";
}

}  // namespace

std::string layoutLine(const std::vector<LayoutLineSlot>& slots, const std::vector<HiddenSlotCount>& hidden) {
    std::vector<std::string> names;
    std::vector<std::string> displays;
    std::vector<std::string> frames;
    for (const LayoutLineSlot& slot : slots) {
        frames.push_back(shortText(slot.frame));
        if (std::find(names.begin(), names.end(), slot.displayName) != names.end()) continue;
        names.push_back(slot.displayName);
        displays.push_back(slot.displayName + "=" + slot.layout);
    }
    std::string line = "LAYOUT: " + quotedList(displays) + " (" + std::to_string(slots.size()) +
                       " slots) frames=" + quotedList(frames);
    if (hidden.empty()) return line;
    std::vector<std::string> kept;
    for (const HiddenSlotCount& slot : hidden) kept.push_back(slot.name + "×" + std::to_string(slot.windows));
    return line + " | kept hidden: " + quotedList(kept);
}

}  // namespace pivora

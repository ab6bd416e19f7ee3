// Putting a registered window onto its slot's frame.
#include "engine/frame_placement.h"

#include <cstdint>

#include "engine/frame_fit.h"
#include "engine/placement_warning.h"
#include "worker/rect.h"

namespace pivora {
namespace {

std::string code(AXError error) { return std::to_string(static_cast<std::int32_t>(error)); }

}  // namespace

void applyFrame(Accessibility& accessibility, const AX& ax, Log& log, SlotEntry& entry, const Rect& target) {
    // The position again after the size: a window manager may move a window it resizes.
    const AXError e1 = accessibility.setAttribute(entry.element, Attribute::position, target.origin());
    const AXError e2 = accessibility.setAttribute(entry.element, Attribute::size, target.size());
    const AXError e3 = accessibility.setAttribute(entry.element, Attribute::position, target.origin());
    const std::string codes = "AXPosition=" + code(e1) + "/" + code(e3) + " AXSize=" + code(e2);

    // What the window did decides, not what the requests answered.
    const std::optional<Rect> actual = ax.frame(entry.element);
    if (!actual) {
        entry.warning = "frame unreadable after resize (" + codes + ")";
        entry.lastPlacement.reset();
        return;
    }
    log.write("  frame " + entry.appName + ": target " + shortText(target) + " actual " + shortText(*actual) + " (" +
              codes + ")");
    entry.warning = placementWarning(target, *actual, sizeStep(accessibility, entry.element));
    entry.lastPlacement = SlotEntry::Placement{target, *actual};
}

}  // namespace pivora

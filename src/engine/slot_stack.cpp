// Matching a slot's registered windows to the window list, front to back.
#include "engine/slot_stack.h"

#include <algorithm>
#include <iterator>

#include "engine/switch_support.h"
#include "worker/rect.h"

namespace pivora {
namespace {

// Used only for entries without a window number, whose frame has to stand in for it.
constexpr double frameTolerance = 3;

}  // namespace

// Keeps a reference to `windows`, so that list must outlive this object. The stored entry indices
// refer to the order of `entries` as passed in.
SlotStack::SlotStack(Accessibility& accessibility, const AX& ax, const SlotModel::EntryList& entries,
                     const Rect& slotFrame, const std::vector<CGWin>& windows)
    : windows_(windows), slotFrame_(slotFrame) {
    std::vector<Element> elements;
    elements.reserve(entries.size());
    for (const auto& entry : entries) elements.push_back(entry->element);
    // The numbers are asked for together; a frame only where the desktop names none.
    const std::vector<std::optional<std::uint32_t>> numbers = accessibility.windowNumbers(elements);
    std::vector<std::optional<Rect>> frames(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // Also covers an answer shorter than the request. An entry with neither number nor
        // readable frame matches nothing.
        if (e >= numbers.size() || !numbers[e]) frames[e] = ax.frame(entries[e]->element);
    }
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const CGWin& window = windows[w];
        // With a slot spanning x 0 to 800, a window from 700 to 1000 has its centre at 850 and is
        // passed over.
        if (!slotFrame.contains(window.bounds.center())) continue;
        Stacked found{w, {}};
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (entries[e]->pid != window.pid) continue;
            // A known number decides alone: if it differs, an equal frame does not make a match.
            const bool same = e < numbers.size() && numbers[e]
                                  ? static_cast<std::int64_t>(*numbers[e]) == window.number
                                  : frames[e] && approxEqual(*frames[e], window.bounds, frameTolerance);
            // No break here, since several unnamed entries can share one frame.
            if (same) found.entries.push_back(e);
        }
        if (!found.entries.empty()) stacked_.push_back(std::move(found));
    }
}

std::optional<std::size_t> SlotStack::frontWindow() const {
    // If the first stacked window is at index 3, only 0 to 2 are tested for covering the centre;
    // with none stacked, the whole list is.
    const std::size_t firstStacked = stacked_.empty() ? windows_.size() : stacked_.front().window;
    for (std::size_t w = 0; w < firstStacked; ++w) {
        if (windows_[w].bounds.contains(slotFrame_.center())) return w;
    }
    if (stacked_.empty()) return std::nullopt;
    return firstStacked;
}

std::vector<std::size_t> SlotStack::frontEntries() const {
    const std::optional<std::size_t> front = frontWindow();
    if (!front || stacked_.empty() || stacked_.front().window != *front) return {};
    return stacked_.front().entries;
}

std::vector<CGWin> slotWindows(Desktop& desktop, std::vector<CGWin>* passedOver) {
    std::vector<CGWin> windows = windowServer(desktop).onScreen();
    const auto fullScreen = [](const CGWin& window) { return window.fullScreen; };
    // Must run before the erase, and appends to what `passedOver` already holds.
    if (passedOver) std::copy_if(windows.begin(), windows.end(), std::back_inserter(*passedOver), fullScreen);
    std::erase_if(windows, fullScreen);
    return windows;
}

}  // namespace pivora

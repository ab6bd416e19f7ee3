// Where a slot's registered windows stand in the window list. A slot shows the front one of
// its windows that lies on it, however small: a window that leaves the slot's centre
// uncovered (a fixed aspect, a maximum size) is still the one the user sees there.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/desktop.h"
#include "desktop/geometry.h"
#include "engine/slot_model.h"
#include "worker/ax.h"
#include "worker/window_server.h"

namespace pivora {

class SlotStack {
public:
    // One window of the list that is a registered window of the slot.
    struct Stacked {
        std::size_t window = 0;            // its index in the list
        std::vector<std::size_t> entries;  // the entries it may be: more than one only for
                                           // windows of one application on one frame that
                                           // the desktop does not name
    };

    // `windows` front to back. A window is one of `entries` by its number where the desktop
    // names the entry's window, else by the application and the frame; it lies on the slot
    // when its own frame's centre does.
    SlotStack(Accessibility& accessibility, const AX& ax, const SlotModel::EntryList& entries, const Rect& slotFrame,
              const std::vector<CGWin>& windows);

    // The slot's registered windows that lie on it, front first.
    const std::vector<Stacked>& stacked() const { return stacked_; }

    // What the slot shows in front: the first window of the list that is one of its
    // registered windows lying on it, or that covers the slot's centre. Nothing when no
    // window does either.
    std::optional<std::size_t> frontWindow() const;
    // The entries the front window may be; empty when it is none of them.
    std::vector<std::size_t> frontEntries() const;

private:
    const std::vector<CGWin>& windows_;
    Rect slotFrame_;
    std::vector<Stacked> stacked_;
};

// The on-screen windows the slots' stacks are judged from: those that are not full screen.
// The window manager keeps a full-screen window in front of every slot while the user works
// in it and no switch may bring a slot's window before it, so the slots are judged beneath
// it. `passedOver` (optional) gets the windows left out.
std::vector<CGWin> slotWindows(Desktop& desktop, std::vector<CGWin>* passedOver = nullptr);

}  // namespace pivora

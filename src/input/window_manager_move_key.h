// The drag keys against the running window manager's own bindings: the register key a user
// who chose none gets, and the start-up warnings for chosen keys that meet those bindings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/window_manager.h"
#include "settings/drag_register_key.h"

namespace pivora {

// The manager's move modifier, with which a drag anywhere on a window moves it, so the drop
// is the user's and the manager neither tiles nor snaps the window; Option (Alt, which most
// managers move with) for a manager we do not know.
DragRegisterKey defaultDragKey(const std::optional<WindowManagerFacts>& manager);

// The start-up lines for drag keys that meet the manager's bindings: an unregister key that is
// its move modifier alone, a register key with Shift where Shift tiles or snaps a dragged
// window. None where nothing meets.
std::vector<std::string> dragKeyClashes(DragRegisterKey registerKey, std::optional<DragRegisterKey> unregisterKey,
                                        const std::optional<WindowManagerFacts>& manager);

}  // namespace pivora

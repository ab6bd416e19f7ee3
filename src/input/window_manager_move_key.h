// The drag keys against the running window manager's own bindings: the start-up warnings for
// chosen keys that meet those bindings, and the note the settings window shows for a register
// key that is the manager's move modifier.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/window_manager.h"
#include "settings/drag_register_key.h"

namespace pivora {

// Whether `key` is exactly the manager's move modifier, with which a drag anywhere on a
// window moves it.
bool movesWindowsWith(const std::optional<WindowManagerFacts>& manager, std::optional<DragRegisterKey> key);

// The start-up lines for drag keys that meet the manager's bindings: a register key that is
// its move modifier (every move registers), an unregister key that is (every move of a
// registered window unregisters it), a register key with Shift where Shift tiles or snaps a
// dragged window. None where nothing meets.
std::vector<std::string> dragKeyClashes(DragRegisterKey registerKey, std::optional<DragRegisterKey> unregisterKey,
                                        const std::optional<WindowManagerFacts>& manager);

// The settings window's note under the drag keys when the register key is the manager's move
// modifier: what every move will do. None otherwise.
std::optional<std::string> registerKeyMovesNote(DragRegisterKey registerKey,
                                                const std::optional<WindowManagerFacts>& manager);

}  // namespace pivora

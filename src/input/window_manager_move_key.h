// Window managers that move any window dragged with a modifier held, wherever it is
// grabbed: a drag with that modifier alone moves the window whatever our drag keys mean.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/drag_register_key.h"

namespace pivora {

// The move modifier of the window manager of that name (as it names itself, any case) in
// its usual configuration; nothing when we do not know one.
std::optional<DragRegisterKey> windowManagerMoveKey(std::string_view managerName);

// The start-up line when the unregister key is exactly that modifier; nothing otherwise.
std::optional<std::string> unregisterKeyClash(std::optional<DragRegisterKey> unregisterKey,
                                              const std::optional<std::string>& managerName);

}  // namespace pivora

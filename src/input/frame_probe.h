// The one-window frame probe of a drag: where the window server has a window now. Any
// thread; it reads the window list once.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/geometry.h"
#include "desktop/window_list.h"

namespace pivora {

// The window's outer frame in root coordinates; nothing when it is gone or the list is
// unreadable. A minimised or unmapped window still has one.
std::optional<Rect> currentFrame(WindowList& windowList, std::int64_t number);

}  // namespace pivora

// Where the window server has a window: now, or at a moment of input. Any thread; each
// reads the window list once.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/geometry.h"
#include "desktop/window_list.h"

namespace pivora {

// The window's outer frame in root coordinates; nothing when it is gone or the list is
// unreadable. A minimised or unmapped window still has one.
std::optional<Rect> currentFrame(WindowList& windowList, std::int64_t number);

// The dragged window's frame to judge a release by. The window manager may apply the last
// steps of a quick drag after the button is up: the frame is read once the manager has
// answered a request sent after them (bounded). A size other than at the release's `moment`
// is the window manager's answer to the drop (a tile at a screen edge), not the drag's: then
// the frame at the release stands.
std::optional<Rect> releasedFrame(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment);

// As releasedFrame without waiting for the manager: for a window read again after the
// release, while it still catches up.
std::optional<Rect> droppedFrame(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment);

}  // namespace pivora

// The frame probe over the window list of all windows.
#include "input/frame_probe.h"

namespace pivora {

std::optional<Rect> currentFrame(WindowList& windowList, std::int64_t number) {
    const std::optional<std::vector<WindowInfo>> list = windowList.copyWindowInfo(WindowListOption::all);
    if (!list) return std::nullopt;
    for (const WindowInfo& info : *list) {
        if (info.number == number) return info.bounds;
    }
    return std::nullopt;
}

}  // namespace pivora

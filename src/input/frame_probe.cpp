// The frame probes over the window list of all windows.
#include "input/frame_probe.h"

#include <vector>

namespace pivora {

namespace {

std::optional<Rect> frameIn(const std::optional<std::vector<WindowInfo>>& list, std::int64_t number) {
    if (!list) return std::nullopt;
    for (const WindowInfo& info : *list) {
        if (info.number == number) return info.bounds;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Rect> currentFrame(WindowList& windowList, std::int64_t number) {
    return frameIn(windowList.copyWindowInfo(WindowListOption::all), number);
}

std::optional<Rect> releasedFrame(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment) {
    // A manager that does not answer leaves the frame as it is now.
    windowList.awaitManager();
    const std::optional<Rect> now = currentFrame(windowList, number);
    if (!moment || !now) return now;
    const std::optional<Rect> atRelease = frameIn(windowList.copyWindowInfo(WindowListOption::all, *moment), number);
    if (atRelease && (atRelease->width != now->width || atRelease->height != now->height)) return atRelease;
    return now;
}

}  // namespace pivora

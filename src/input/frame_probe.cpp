// The frame probes over the window list of all windows.
#include "input/frame_probe.h"

#include <vector>

namespace pivora {

namespace {

// Bounds the wait for a manager still moving the window; each round is one round trip.
constexpr int maxSettleRounds = 5;

std::optional<Rect> frameIn(const std::optional<std::vector<WindowInfo>>& list, std::int64_t number) {
    if (!list) return std::nullopt;
    for (const WindowInfo& info : *list) {
        if (info.number == number) return info.bounds;
    }
    return std::nullopt;
}

// `now` with its size as at the release's `moment` when the manager resized it since.
std::optional<Rect> sizedAsAtRelease(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment,
                                     std::optional<Rect> now) {
    if (!moment || !now) return now;
    const std::optional<Rect> atRelease = frameIn(windowList.copyWindowInfo(WindowListOption::all, *moment), number);
    if (atRelease && (atRelease->width != now->width || atRelease->height != now->height)) return atRelease;
    return now;
}

}  // namespace

std::optional<Rect> currentFrame(WindowList& windowList, std::int64_t number) {
    return frameIn(windowList.copyWindowInfo(WindowListOption::all), number);
}

std::optional<Rect> releasedFrame(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment) {
    // A manager that does not answer leaves the frame as it is now. One that answers while it
    // still carries out the drag's last moves (xfwm4 and Mutter on a busy machine) is asked
    // again until a round trip leaves the frame where it was.
    std::optional<Rect> now;
    for (int round = 0; round < maxSettleRounds; ++round) {
        if (!windowList.awaitManager() && round > 0) break;
        const std::optional<Rect> seen = currentFrame(windowList, number);
        if (round > 0 && seen == now) break;
        now = seen;
    }
    return sizedAsAtRelease(windowList, number, moment, now);
}

std::optional<Rect> droppedFrame(WindowList& windowList, std::int64_t number, std::optional<InputMoment> moment) {
    return sizedAsAtRelease(windowList, number, moment, currentFrame(windowList, number));
}

}  // namespace pivora

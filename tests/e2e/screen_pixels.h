// The screen's pixels as the X server holds them: the root window's image, where a
// compositor has painted the windows it blends. A window's own image would give its pixels
// whether or not anything shows them.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/geometry.h"

namespace pivora {

class ScreenPixels {
public:
    ScreenPixels();
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;
    ~ScreenPixels();

    bool connected() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }

    // The colours of `area` (root pixels) now, row by row, as 0xRRGGBB; empty when the server
    // gave none or not in the 24-bit format of the virtual desktop.
    std::vector<std::uint32_t> read(const Rect& area);
    // The same once they hold still, as a compositor that has just started or a window
    // fading in leaves them: two reads a tenth of a second apart agree, after the screen has
    // shown a window of ours over the area and its going (a compositor that has just started
    // shows a still black screen until it draws its first frame). Empty when they did not
    // within ten seconds each.
    std::vector<std::uint32_t> settled(const Rect& area);
    // Whether something new shows over `area`, whose pixels were `before`: most of them
    // changed, then held still (a window mapped there has been drawn). False when not within
    // ten seconds.
    bool shown(const Rect& area, const std::vector<std::uint32_t>& before);

private:
    // Whether a window of ours mapped over `area` showed on the screen and then went.
    bool drawnThrough(const Rect& area);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// A compositor's rounding moves a colour channel by no more than this.
inline constexpr int roundingStep = 2;

// How many pixels of `now` differ from those of `before` by more than `by` in a colour
// channel; every one of them when the two are not images of the same area.
std::size_t pixelsChanged(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& now, int by);

}  // namespace pivora

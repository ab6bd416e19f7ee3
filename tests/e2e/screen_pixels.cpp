// Reading the root window's image.
#include "screen_pixels.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop/x11/connection/x11_reply.h"
#include "support/eventually.h"

namespace pivora {

// Reads the root window's image over an X connection that each object opens for itself and closes
// when destroyed. A single read is the base of it all: the waiting methods poll it until the
// pixels meet their condition or the time runs out. To tell a painted screen from one not drawn
// yet, a probe window is mapped over the area and removed before stillness is judged. Failures
// come back as an empty vector or false.
ScreenPixels::ScreenPixels() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // A failed xcb_connect still returns an object, which the destructor has to release; root_
    // stays XCB_WINDOW_NONE.
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The display string picks the screen: ":0.1" gives 1, so the iterator advances once.
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
}

ScreenPixels::~ScreenPixels() {
    if (connection_) xcb_disconnect(connection_);
}

std::vector<std::uint32_t> ScreenPixels::read(const Rect& area) {
    if (!connected()) return {};
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area.x), std::int16_t(area.y),
                      std::uint16_t(area.width), std::uint16_t(area.height), ~0u),
        nullptr));
    const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
    // Four bytes a pixel without row padding: a 10 × 5 area must give exactly 200 bytes, or the
    // indexing below would not hold.
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) != int(count * 4) ||
        xcb_get_setup(connection_)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    std::vector<std::uint32_t> pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Least significant byte first, so blue leads: bytes 33 22 11 give 0x112233. The fourth
        // byte carries no colour.
        pixels[i] = std::uint32_t(data[4 * i + 2]) << 16 | std::uint32_t(data[4 * i + 1]) << 8 | data[4 * i];
    }
    return pixels;
}

bool ScreenPixels::drawnThrough(const Rect& area) {
    // Magenta, which no desktop of ours shows.
    constexpr std::uint32_t probeColour = 0xff00ff;
    const xcb_window_t probe = xcb_generate_id(connection_);
    // The values follow the order of the mask's bits, background pixel first. Override-redirect
    // keeps the window manager from placing or framing the probe.
    const std::uint32_t values[] = {probeColour, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, std::int16_t(area.x), std::int16_t(area.y),
                      std::uint16_t(area.width), std::uint16_t(area.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    const auto probeShown = [&](bool all) {
        const std::vector<std::uint32_t> now = read(area);
        const auto isProbe = [](std::uint32_t pixel) { return pixel == probeColour; };
        // Arrival asks for every pixel, departure for none left, so a half-faded probe satisfies
        // neither.
        return !now.empty() && (all ? std::ranges::all_of(now, isProbe) : std::ranges::any_of(now, isProbe));
    };
    constexpr auto pause = std::chrono::milliseconds(10);
    const bool shown = eventually([&] { return probeShown(true); }, std::chrono::seconds(10), pause);
    // Destroyed even when it never showed, so that it does not stay over the area.
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    return shown && eventually([&] { return !probeShown(false); }, std::chrono::seconds(10), pause);
}

std::vector<std::uint32_t> ScreenPixels::settled(const Rect& area) {
    if (!connected() || !drawnThrough(area)) return {};
    std::vector<std::uint32_t> now;
    const bool still = eventually(
        [&] {
            const std::vector<std::uint32_t> before = read(area);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = read(area);
            return !now.empty() && now == before;
        },
        std::chrono::seconds(10));
    return still ? now : std::vector<std::uint32_t>{};
}

bool ScreenPixels::shown(const Rect& area, const std::vector<std::uint32_t>& before) {
    // More than half: of 100 pixels, 51 must differ; 50 are not enough.
    const bool changed = eventually([&] { return pixelsChanged(before, read(area), roundingStep) * 2 > before.size(); },
                                    std::chrono::seconds(10));
    return changed && !settled(area).empty();
}

std::size_t pixelsChanged(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& now, int by) {
    if (before.size() != now.size()) return std::max(before.size(), now.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        for (const int shift : {16, 8, 0}) {
            const int was = int(before[i] >> shift & 0xff), is = int(now[i] >> shift & 0xff);
            if (std::abs(is - was) > by) {
                ++changed;
                // One channel is enough, so a pixel counts once however many of its channels
                // moved.
                break;
            }
        }
    }
    return changed;
}

}  // namespace pivora

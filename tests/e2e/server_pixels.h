// Pixels read back from the X server: a window's own, or the screen's through the root window
// (what a compositing manager shows there).
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/tray_colors.h"
#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// The pixels of `width` × `height` at (`x`, `y`) of `drawable`, row by row; empty when they
// cannot be read as 24-bit colour in 32-bit pixels.
inline std::vector<TrayColor> serverPixels(xcb_connection_t* connection, xcb_drawable_t drawable, std::int16_t x,
                                           std::int16_t y, std::uint16_t width, std::uint16_t height) {
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u), nullptr));
    const std::size_t count = std::size_t(width) * height;
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) != int(count * 4) ||
        xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    std::vector<TrayColor> pixels;
    for (std::size_t i = 0; i < count; ++i) pixels.push_back({data[4 * i + 2], data[4 * i + 1], data[4 * i]});
    return pixels;
}

}  // namespace pivora

// The frame the user sees of a client, read from the server on a connection of the test's
// own, independently of the backend: its geometry in root coordinates less the shadow a
// client that draws its own frame keeps inside it (_GTK_FRAME_EXTENTS), plus the window
// manager's frame (_NET_FRAME_EXTENTS).
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "desktop/geometry.h"
#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

inline std::optional<Rect> seenFrame(xcb_window_t window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect);
    xcb_connection_t* c = owned.get();
    if (xcb_connection_has_error(c)) return std::nullopt;
    const auto extents = [c, window](const char* name) {
        std::array<double, 4> sides{};  // left, right, top, bottom
        const Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        if (!atom) return sides;
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) == 16) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            for (std::size_t i = 0; i < 4; ++i) sides[i] = values[i];
        }
        return sides;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !position) return std::nullopt;
    const std::array<double, 4> shadow = extents("_GTK_FRAME_EXTENTS"), manager = extents("_NET_FRAME_EXTENTS");
    return Rect{position->dst_x + shadow[0] - manager[0], position->dst_y + shadow[2] - manager[2],
                geometry->width - shadow[0] - shadow[1] + manager[0] + manager[1],
                geometry->height - shadow[2] - shadow[3] + manager[2] + manager[3]};
}

}  // namespace pivora

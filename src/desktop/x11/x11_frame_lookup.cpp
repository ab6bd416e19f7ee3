// Finding a client's frame from its parent and root's children.
#include "desktop/x11/x11_frame_lookup.h"

#include <algorithm>
#include <utility>

#include "desktop/x11/x11_reply.h"

namespace pivora {

FrameLookup::FrameLookup(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
    : connection_(connection),
      root_(root),
      window_(window),
      windowTree_(xcb_query_tree(connection, window)),
      rootTree_(xcb_query_tree(connection, root)) {}

FrameLookup::~FrameLookup() {
    if (!pending_) return;
    xcb_discard_reply(connection_, windowTree_.sequence);
    xcb_discard_reply(connection_, rootTree_.sequence);
}

std::optional<xcb_window_t> FrameLookup::get() {
    if (!pending_) return std::exchange(known_, std::nullopt);
    pending_ = false;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, windowTree_, nullptr));
    Reply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(connection_, rootTree_, nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window_;
    if (top) {
        const xcb_window_t* children = xcb_query_tree_children(top.get());
        const xcb_window_t* end = children + xcb_query_tree_children_length(top.get());
        if (std::find(children, end, tree->parent) != end) return tree->parent;
    }
    // Deeper frames: walk up. They nest a few levels at most; the bound only guards a loop.
    xcb_window_t current = tree->parent;
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> up(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!up) return std::nullopt;
        if (up->parent == up->root || up->parent == XCB_WINDOW_NONE) return current;
        current = up->parent;
    }
    return std::nullopt;
}

}  // namespace pivora

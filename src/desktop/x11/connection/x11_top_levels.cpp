// Reading root's children.
#include "desktop/x11/connection/x11_top_levels.h"

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {

// Takes a snapshot of root's children in two steps, first the tree and then the attributes of each
// child, matching cookies to children by index. The result has one entry per child in the tree's
// order, even for those that vanished in between.
std::optional<std::vector<TopLevelWindow>> readTopLevelWindows(xcb_connection_t* connection, xcb_window_t root) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return std::nullopt;
    // Points into the reply's own memory, so tree has to outlive the loops below.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const auto count = std::size_t(xcb_query_tree_children_length(tree.get()));
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(count);
    for (std::size_t i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(connection, children[i]));
    std::vector<TopLevelWindow> windows;
    windows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, cookies[i], nullptr));
        TopLevelWindow& window = windows.emplace_back();
        window.window = children[i];
        // A child destroyed after the tree was read has no attributes; its entry keeps exists and
        // the other flags false.
        if (!attributes) continue;
        window.exists = true;
        window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        window.overrideRedirect = attributes->override_redirect != 0;
        window.inputOutput = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    }
    return windows;
}

}  // namespace pivora

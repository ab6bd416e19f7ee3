// Finding a client's frame from its parent and root's children.
#include "desktop/x11/windows/x11_frame_lookup.h"

#include <algorithm>
#include <utility>

#include "desktop/x11/connection/x11_reply.h"

namespace pivora {
namespace {

// Climbs parent links with xcb_query_tree until a window's parent is root or none, and gives that
// window as the frame. FrameLookup::get reads the two replies requested in the constructor and
// answers from them when the parent is among root's children; otherwise it hands the window and
// its parent to framesAbove. A walk still climbing after the 16 levels set here leaves its entry
// empty.
constexpr int deepestFrame = 16;

}  // namespace

std::vector<std::optional<xcb_window_t>> framesAbove(xcb_connection_t* connection, xcb_window_t root,
                                                     const std::vector<WindowParent>& windows) {
    std::vector<std::optional<xcb_window_t>> frames(windows.size());
    std::vector<std::size_t> climbing;  // the windows whose walk goes on
    std::vector<xcb_window_t> reached(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].parent == root || windows[i].parent == XCB_WINDOW_NONE) {
            frames[i] = windows[i].window;
        } else {
            reached[i] = windows[i].parent;
            climbing.push_back(i);
        }
    }
    for (int depth = 0; depth < deepestFrame && !climbing.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(climbing.size());
        for (const std::size_t i : climbing) trees.push_back(xcb_query_tree(connection, reached[i]));
        std::vector<std::size_t> higher;
        // With window 5 inside 7 and 7 inside 9, a child of root, reached goes from 7 to 9 in one
        // round and frames gets 9 in the next.
        for (std::size_t at = 0; at < climbing.size(); ++at) {
            const std::size_t i = climbing[at];
            Reply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(connection, trees[at], nullptr));
            // An ancestor that gives no reply ends the walk, and the entry stays empty.
            if (!up) continue;
            if (up->parent == root || up->parent == XCB_WINDOW_NONE) {
                frames[i] = reached[i];
            } else {
                reached[i] = up->parent;
                higher.push_back(i);
            }
        }
        climbing = std::move(higher);
    }
    return frames;
}

FrameLookup::FrameLookup(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
    : connection_(connection),
      root_(root),
      window_(window),
      windowTree_(xcb_query_tree(connection, window)),
      rootTree_(xcb_query_tree(connection, root)) {}

FrameLookup::~FrameLookup() {
    // Once get has run, both cookies are spent and there is nothing to discard.
    if (!pending_) return;
    xcb_discard_reply(connection_, windowTree_.sequence);
    xcb_discard_reply(connection_, rootTree_.sequence);
}

std::optional<xcb_window_t> FrameLookup::get() {
    // The exchange hands a known frame out once; a second call gets nothing.
    if (!pending_) return std::exchange(known_, std::nullopt);
    pending_ = false;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, windowTree_, nullptr));
    // Both replies are claimed before either is tested, so an early return leaves none waiting in
    // the connection.
    Reply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(connection_, rootTree_, nullptr));
    if (!tree) return std::nullopt;
    if (top && tree->parent != root_) {
        const xcb_window_t* children = xcb_query_tree_children(top.get());
        const xcb_window_t* end = children + xcb_query_tree_children_length(top.get());
        if (std::find(children, end, tree->parent) != end) return tree->parent;
    }
    return framesAbove(connection_, root_, {{window_, tree->parent}}).front();
}

}  // namespace pivora

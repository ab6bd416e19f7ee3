// The window manager's frame around a client: its ancestor that is a child of root. The walk
// up there is written once, for the mirror's placing of many clients together and for the
// lookup of a single one in flight, whose tree and root's children go out together at
// construction, so that a frame that is a child of root (openbox, most window managers) is
// found in one round trip.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pivora {

// A window and the parent its own query_tree named.
struct WindowParent {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t parent = XCB_WINDOW_NONE;
};

// The frame of each window (itself where its parent is root), nothing for one gone meanwhile.
// The walks go up level by level side by side, each level's requests in flight before its first
// reply is read: frames nest a few levels at most, the bound only guards a loop.
std::vector<std::optional<xcb_window_t>> framesAbove(xcb_connection_t* connection, xcb_window_t root,
                                                     const std::vector<WindowParent>& windows);

class FrameLookup {
public:
    FrameLookup(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);
    // The frame, known already.
    explicit FrameLookup(xcb_window_t knownFrame) : known_(knownFrame), pending_(false) {}
    FrameLookup(const FrameLookup&) = delete;
    FrameLookup& operator=(const FrameLookup&) = delete;
    ~FrameLookup();

    // The client's ancestor that is a child of root (the client itself without a frame).
    // Reads the replies; call once. Nothing when the window is gone.
    std::optional<xcb_window_t> get();

private:
    xcb_connection_t* connection_ = nullptr;
    const xcb_window_t root_ = XCB_WINDOW_NONE;
    const xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_query_tree_cookie_t windowTree_{};
    xcb_query_tree_cookie_t rootTree_{};
    std::optional<xcb_window_t> known_;
    bool pending_ = true;
};

}  // namespace pivora

// The window manager's frame around a client, in flight: the client's tree and root's
// children go out together at construction, so a frame that is a child of root (openbox,
// most window managers) is found in one round trip.
#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace pivora {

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

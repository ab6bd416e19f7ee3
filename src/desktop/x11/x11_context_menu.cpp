// Menus are override-redirect children of root (EWMH 5.6 names their types); their owner
// comes from the X-Resource extension, as for every window of the backend.
#include "desktop/x11/x11_context_menu.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "desktop/x11/x11_owner.h"
#include "desktop/x11/x11_property.h"
#include "desktop/x11/x11_reply.h"

namespace pivora {
namespace {

// Finds the window under the pointer and dismisses an open menu of the process that owns a pressed
// window, by sending a synthetic Escape. closeMenuOf first collects the visible override-redirect
// children of root, then requests the type and owner of each, and presses the key only if a menu
// type and the pressed window's pid meet in one of them. Without that match nothing is sent, so
// the key does not reach an application that has no menu open.
bool isMenuType(const std::vector<std::uint32_t>& types, const X11Atoms& atoms) {
    return std::ranges::any_of(types, [&](std::uint32_t type) {
        return type == atoms.netWmWindowTypePopupMenu || type == atoms.netWmWindowTypeDropdownMenu ||
               type == atoms.netWmWindowTypeMenu;
    });
}

std::vector<xcb_window_t> viewableOverrideRedirect(xcb_connection_t* connection, xcb_window_t root) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    // All requests go out before the first reply is read, since root can have many children;
    // cookies[i] then belongs to children[i].
    for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(connection, children[i]));
    std::vector<xcb_window_t> found;
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, cookies[std::size_t(i)], nullptr));
        // A child destroyed since the tree was read has no attributes and is skipped. Menus that
        // exist but are not on screen fail the viewable test.
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            found.push_back(children[i]);
        }
    }
    return found;
}

}  // namespace

xcb_window_t windowUnderPointer(xcb_connection_t* connection, xcb_window_t root) {
    xcb_window_t window = root;
    // Down from root through the frame to the client's own (sub)window.
    for (;;) {
        const Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
        // A failed query also ends the descent, so the deepest window reached so far is returned.
        if (!pointer || pointer->child == XCB_WINDOW_NONE) break;
        window = pointer->child;
    }
    // None means the pointer is over bare root or the very first query failed.
    return window == root ? xcb_window_t(XCB_WINDOW_NONE) : window;
}

// True means that Escape was sent, not that the menu has closed.
bool closeMenuOf(xcb_connection_t* connection, xcb_window_t root, const X11Atoms& atoms, xcb_window_t pressed,
                 xcb_keycode_t escape) {
    // Keycode 0 is no valid X key, so it stands for a keyboard without Escape.
    if (pressed == XCB_WINDOW_NONE || escape == 0) return false;
    ClientPidsRequest pressedOwner(connection, pressed);
    const std::vector<xcb_window_t> candidates = viewableOverrideRedirect(connection, root);
    const std::vector<std::int32_t> pressedPids = pressedOwner.get();
    // Without a pid for the pressed window there is nothing to compare menus with, and guessing
    // could send Escape to another application.
    if (pressedPids.empty()) return false;
    struct Candidate {
        PropertyRequest type;
        ClientPidsRequest owner;
    };
    std::vector<Candidate> requests;
    for (const xcb_window_t window : candidates) {
        requests.push_back({PropertyRequest(connection, window, atoms.netWmWindowType, XCB_ATOM_ATOM, 16),
                            ClientPidsRequest(connection, window)});
    }
    bool menuOpen = false;
    // The loop goes on after a match so that the replies of every candidate are read.
    for (Candidate& candidate : requests) {
        const std::optional<std::vector<std::uint32_t>> types = candidate.type.values32();
        const std::vector<std::int32_t> owners = candidate.owner.get();
        if (types && isMenuType(*types, atoms) && !owners.empty() && owners.front() == pressedPids.front()) {
            menuOpen = true;
        }
    }
    if (!menuOpen) return false;
    // Press and release go together, otherwise the server would regard the key as held down.
    xcb_test_fake_input(connection, XCB_KEY_PRESS, escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // No reply is awaited after the key events, so without the flush they could stay in xcb's
    // output buffer.
    xcb_flush(connection);
    return true;
}

}  // namespace pivora

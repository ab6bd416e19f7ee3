// Menus are override-redirect children of root (EWMH 5.6 names their types); their owner
// comes from the X-Resource extension, as for every window of the backend.
#include "desktop/x11/input/x11_context_menu.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/connection/x11_screen.h"
#include "desktop/x11/connection/x11_top_levels.h"
#include "desktop/x11/windows/x11_owner.h"
#include "desktop/x11/windows/x11_window_type.h"

namespace pivora {
namespace {

// Closes an open context menu by sending Escape, after checking that the program that was pressed
// has a menu on screen. The returned function calls closeMenu(), which opens the connection if
// needed, finds the deepest window at the press, and looks among the viewable override-redirect
// windows for a menu of the same process. Without such a menu no key is sent, since the Escape
// would reach whatever has the keyboard focus. The connection, root and atoms are shared by all
// calls and used under one mutex.
bool isMenuType(const std::vector<std::uint32_t>& types, const X11Atoms& atoms) {
    return std::ranges::any_of(windowTypes(atoms, types), [](WindowType type) {
        return type == WindowType::popupMenu || type == WindowType::dropdownMenu || type == WindowType::menu;
    });
}

// A failed reading of the top-level windows counts as no windows, so no menu is found.
std::vector<xcb_window_t> viewableOverrideRedirect(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<xcb_window_t> found;
    for (const TopLevelWindow& window : readTopLevelWindows(connection, root).value_or(std::vector<TopLevelWindow>{})) {
        if (window.exists && window.overrideRedirect && window.viewable) found.push_back(window.window);
    }
    return found;
}

// The deepest window at the press: down from the top-level it hit, at the point it hit.
// Root is not asked again: the menu the press opened may lie over that point by now.
xcb_window_t windowAt(xcb_connection_t* connection, xcb_window_t root, const ContextMenuTarget& target) {
    xcb_window_t window = target.topLevel;
    while (window != XCB_WINDOW_NONE) {
        // The point is given in root coordinates at each level, so no offsets add up on the way
        // down. The child in the reply is the next window under the point.
        const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, root, window, target.x, target.y), nullptr));
        // No child means that the deepest window is reached. If the request fails, for instance
        // because the window is gone, the last window reached is used.
        if (!at || at->child == XCB_WINDOW_NONE) break;
        window = at->child;
    }
    return window;
}

bool menuOfOwnerOpen(xcb_connection_t* connection, xcb_window_t root, const X11Atoms& atoms, xcb_window_t pressed) {
    ClientPidsRequest pressedOwner(connection, pressed);
    const std::vector<xcb_window_t> candidates = viewableOverrideRedirect(connection, root);
    const std::vector<std::int32_t> pressedPids = pressedOwner.get();
    // With no known owner nothing can be matched, so the answer is no and Escape is not sent.
    if (pressedPids.empty()) return false;
    struct Candidate {
        PropertyRequest type;
        ClientPidsRequest owner;
    };
    // Requests are created for all candidates before the first answer is read, so the waiting does
    // not grow with each window in turn.
    std::vector<Candidate> requests;
    for (const xcb_window_t window : candidates) {
        requests.push_back({PropertyRequest(connection, window, atoms.netWmWindowType, XCB_ATOM_ATOM, 16),
                            ClientPidsRequest(connection, window)});
    }
    bool open = false;
    for (Candidate& candidate : requests) {
        const std::optional<std::vector<std::uint32_t>> types = candidate.type.values32();
        const std::vector<std::int32_t> owners = candidate.owner.get();
        // A window without a readable type is not taken for a menu, and one whose owner is unknown
        // does not match. The first process id on each side is compared.
        if (types && isMenuType(*types, atoms) && !owners.empty() && owners.front() == pressedPids.front()) {
            open = true;
        }
    }
    return open;
}

ContextMenuClosing failed(std::string why) {
    return {.outcome = ContextMenuClosing::Outcome::failed, .why = std::move(why)};
}

// Both halves of the key are checked: only an Escape the server took counts as sent.
ContextMenuClosing sendEscape(xcb_connection_t* connection, xcb_keycode_t escape) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) return failed("the X display has no XTEST extension");
    // Keycodes in X start at 8, so 0 can stand for a missing key.
    if (escape == 0) return failed("the keyboard has no Escape key");
    // The release is sent before the press is checked, so an accepted press is followed by its
    // release and the key is not left held down.
    const xcb_void_cookie_t pressed =
        xcb_test_fake_input_checked(connection, XCB_KEY_PRESS, escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    const xcb_void_cookie_t released =
        xcb_test_fake_input_checked(connection, XCB_KEY_RELEASE, escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // Waits for the server's verdict on the request; null means that it raised no error.
    const Reply<xcb_generic_error_t> pressError(xcb_request_check(connection, pressed));
    const Reply<xcb_generic_error_t> releaseError(xcb_request_check(connection, released));
    if (pressError || releaseError) {
        const int code = (pressError ? pressError : releaseError)->error_code;
        return failed("the X display refused the Escape key (error " + std::to_string(code) + ")");
    }
    return {.outcome = ContextMenuClosing::Outcome::closed, .why = {}};
}

// The closer's connection, opened when first needed.
class MenuConnection {
public:
    explicit MenuConnection(std::string displayName) : displayName_(std::move(displayName)) {}
    // A copy would disconnect the same connection a second time.
    MenuConnection(const MenuConnection&) = delete;
    MenuConnection& operator=(const MenuConnection&) = delete;
    ~MenuConnection() { close(); }

    ContextMenuClosing closeMenu(const ContextMenuTarget& target) {
        if (target.topLevel == XCB_WINDOW_NONE) return {};
        // Held until the key is sent, so calls from several threads take turns and none replaces
        // the connection while another uses it.
        std::lock_guard lock(mutex_);
        if (std::string why; !open(why)) return failed(why);
        // Looked up before the menu search, because the search compares owners with that of the
        // pressed window.
        const xcb_window_t pressed = windowAt(connection_, root_, target);
        if (!menuOfOwnerOpen(connection_, root_, *atoms_, pressed)) return {};
        return sendEscape(connection_, target.escape);
    }

private:
    bool open(std::string& why) {
        // A connection that broke since the last call is noticed here and replaced, so a restarted
        // server needs no new closer.
        if (connection_ && !xcb_connection_has_error(connection_)) return true;
        close();
        int screenNumber = 0;
        // A null name makes XCB use the DISPLAY variable. The result is not null even on failure,
        // so the error has to be asked for, and a failed connection must be disconnected too.
        connection_ = xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), &screenNumber);
        root_ = xcb_connection_has_error(connection_) ? xcb_window_t(XCB_WINDOW_NONE)
                                                      : screenRoot(connection_, screenNumber);
        // Atoms are numbers given out by one server, so they are fetched again for each new
        // connection.
        atoms_ = root_ != XCB_WINDOW_NONE ? X11Atoms::intern(connection_) : std::nullopt;
        if (atoms_) return true;
        why = "cannot connect to the X display";
        // Leaves connection_ null, so the next call tries to connect again.
        close();
        return false;
    }

    void close() {
        if (connection_) xcb_disconnect(connection_);
        // Reset so that a second close(), such as the destructor's after a failed open(), does
        // nothing.
        connection_ = nullptr;
    }

    const std::string displayName_;
    std::mutex mutex_;  // guards the members below
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::optional<X11Atoms> atoms_;
};

}  // namespace

ContextMenuCloser x11ContextMenuCloser(std::string displayName) {
    // Copies of the returned function share this one object, and the last copy to go closes the
    // connection.
    auto connection = std::make_shared<MenuConnection>(std::move(displayName));
    return [connection](const ContextMenuTarget& target) { return connection->closeMenu(target); };
}

}  // namespace pivora

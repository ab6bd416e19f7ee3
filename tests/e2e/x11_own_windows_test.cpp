// Our windows' stacking as the window manager carries it out: keep-above set and cleared,
// a window ordered below another one, and one shown on every desktop.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "support/test_client.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class OwnWindowsTest : public X11DesktopTest {
protected:
    // Empty when the list cannot be read or does not hold the window yet. An empty result equals
    // no layer, so the tests' polling simply tries again.
    std::optional<std::int64_t> layerOf(const Element& window) const {
        const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
        if (!all) return std::nullopt;
        const auto entry = std::find_if(all->begin(), all->end(), [&](const WindowInfo& info) {
            return info.number == std::int64_t(window.window);
        });
        return entry == all->end() ? std::nullopt : entry->layer;
    }

    OwnWindows& ownWindows() { return desktop_->ownWindows(); }
};

TEST_F(OwnWindowsTest, KeepAboveIsSetAndClearedThroughTheWindowManager) {
    const Element window = open("kept 100 120 400 300");
    // Waits for the starting layer first, so that the later move to above can be put down to the
    // call.
    ASSERT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));

    // A true result does not yet mean the window has moved: the window manager carries the change
    // out in its own time, hence the polling after each call.
    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), true));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::above; }));

    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), false));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));
}

TEST_F(OwnWindowsTest, AWindowOrderedBelowAnotherGoesBehindIt) {
    const Element foreign = open("foreign 100 120 400 300");
    const Element ours = open("ours 200 150 400 300");
    // The list runs from front to back, so the window opened last comes first. Without this wait
    // the final order might be seen before orderBelow had any part in it.
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{ours.window, foreign.window};
    }));

    ASSERT_TRUE(ownWindows().orderBelow(std::uint32_t(ours.window), std::uint32_t(foreign.window)));
    EXPECT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{foreign.window, ours.window};
    }));
}

// Marked before its first mapping, as the palette is: the window manager keeps it on every
// desktop and out of taskbars and pagers. Openbox keeps "every desktop" as _NET_WM_DESKTOP and
// drops the sticky state it is also marked with, so the test follows the window to another
// desktop, next to a window that was not marked.
TEST_F(OwnWindowsTest, AWindowMarkedBeforeMappingShowsOnEveryDesktop) {
    // The windows belong to a connection of the test's own, which lets it act between creating and
    // mapping them.
    xcb_connection_t* ours = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(ours), 0);
    const auto atoms = X11Atoms::intern(ours);
    ASSERT_TRUE(atoms);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(ours)).data;
    const auto createWindow = [&] {
        const xcb_window_t window = xcb_generate_id(ours);
        xcb_create_window(ours, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // A round trip: the backend names this window on another connection, and the server must
        // have created it before that request arrives.
        free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
        return window;
    };
    const xcb_window_t marked = createWindow();
    const xcb_window_t plain = createWindow();
    // Comes before the mapping because the window manager reads these properties when it takes the
    // window on.
    ASSERT_TRUE(ownWindows().showOnEveryDesktop(marked));
    xcb_map_window(ours, marked);
    xcb_map_window(ours, plain);
    xcb_flush(ours);

    // Being in the client list shows that the window manager has taken the window on; its
    // properties are read only after that.
    const auto managed = [&](xcb_window_t window) {
        const auto clients = PropertyRequest(ours, screen->root, atoms->netClientList, XCB_ATOM_WINDOW).values32();
        return clients && std::ranges::find(*clients, window) != clients->end();
    };
    ASSERT_TRUE(eventually([&] { return managed(marked) && managed(plain); }));
    const std::vector<std::uint32_t> states = PropertyRequest(ours, marked, atoms->netWmState, XCB_ATOM_ATOM)
                                                  .values32()
                                                  .value_or(std::vector<std::uint32_t>{});
    EXPECT_NE(std::ranges::find(states, atoms->netWmStateSkipTaskbar), states.end());
    EXPECT_NE(std::ranges::find(states, atoms->netWmStateSkipPager), states.end());
    // 0xFFFFFFFF is the desktop number that stands for all desktops.
    EXPECT_EQ(PropertyRequest(ours, marked, atoms->netWmDesktop, XCB_ATOM_CARDINAL, 1).values32(),
              std::vector<std::uint32_t>{0xFFFFFFFF});

    // Creates the atom if the server does not have it, and gives XCB_ATOM_NONE when no reply
    // comes.
    const auto intern = [&](const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(ours, xcb_intern_atom(ours, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t numberOfDesktops = intern("_NET_NUMBER_OF_DESKTOPS");
    // Asks the window manager instead of writing the property: the message goes to the root with
    // the substructure masks, which deliver it to the client that manages the root's children. The
    // remaining data words stay zero.
    const auto tellRoot = [&](xcb_atom_t type, std::uint32_t value) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = screen->root;
        message.type = type;
        message.data.data32[0] = value;
        xcb_send_event(ours, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(ours);
    };
    const auto viewable = [&](xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(ours, xcb_get_window_attributes(ours, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    const auto currentDesktop = [&] {
        return PropertyRequest(ours, screen->root, atoms->netCurrentDesktop, XCB_ATOM_CARDINAL, 1).values32();
    };
    // Desktops count from 0, so desktop 1 exists only once there are two; the count has to be
    // raised before the switch.
    tellRoot(numberOfDesktops, 2);
    tellRoot(atoms->netCurrentDesktop, 1);
    // The unmarked window's disappearance shows that the switch has been carried out. Only then
    // does the marked one still being viewable prove anything.
    EXPECT_TRUE(eventually([&] { return currentDesktop() == std::vector<std::uint32_t>{1} && !viewable(plain); }));
    EXPECT_TRUE(viewable(marked));

    // Goes back before the count is lowered, so that the current desktop is not the one being
    // removed. Later tests then find a single desktop.
    tellRoot(atoms->netCurrentDesktop, 0);
    tellRoot(numberOfDesktops, 1);
    EXPECT_TRUE(eventually([&] { return currentDesktop() == std::vector<std::uint32_t>{0} && viewable(plain); }));
    // Closing the connection also destroys both windows, as the server frees what a client
    // created.
    xcb_disconnect(ours);
}

}  // namespace
}  // namespace pivora

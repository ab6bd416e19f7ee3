// Our windows' stacking as the window manager carries it out: keep-above set and cleared,
// a window ordered below another one, and one shown on every desktop.
#include <algorithm>
#include <optional>
#include <string>

#include "desktop/x11/x11_atoms.h"
#include "desktop/x11/x11_property.h"
#include "support/test_client.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class OwnWindowsTest : public X11DesktopTest {
protected:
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
    ASSERT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));

    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), true));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::above; }));

    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), false));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));
}

TEST_F(OwnWindowsTest, AWindowOrderedBelowAnotherGoesBehindIt) {
    const Element foreign = open("foreign 100 120 400 300");
    const Element ours = open("ours 200 150 400 300");
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{ours.window, foreign.window};
    }));

    ASSERT_TRUE(ownWindows().orderBelow(std::uint32_t(ours.window), std::uint32_t(foreign.window)));
    EXPECT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{foreign.window, ours.window};
    }));
}

// Marked before its first mapping, as the palette is: the window manager takes it for sticky
// and keeps it out of taskbars and pagers.
TEST_F(OwnWindowsTest, AWindowMarkedBeforeMappingShowsOnEveryDesktop) {
    xcb_connection_t* ours = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(ours), 0);
    const auto atoms = X11Atoms::intern(ours);
    ASSERT_TRUE(atoms);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(ours)).data;
    const xcb_window_t window = xcb_generate_id(ours);
    xcb_create_window(ours, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));

    ASSERT_TRUE(ownWindows().showOnEveryDesktop(window));
    xcb_map_window(ours, window);
    xcb_flush(ours);
    const auto states = [&] {
        return PropertyRequest(ours, window, atoms->netWmState, XCB_ATOM_ATOM)
            .values32()
            .value_or(std::vector<std::uint32_t>{});
    };
    const auto has = [&](xcb_atom_t atom) {
        const std::vector<std::uint32_t> now = states();
        return std::ranges::find(now, atom) != now.end();
    };
    // What the window manager made of the window, should the marks not show.
    const auto seen = [&] {
        std::string text = "states:";
        for (const std::uint32_t state : states()) text += " " + std::to_string(state);
        const auto clients = PropertyRequest(ours, screen->root, atoms->netClientList, XCB_ATOM_WINDOW).values32();
        const bool managed = clients && std::ranges::find(*clients, window) != clients->end();
        return text + (managed ? ", managed" : ", not in the client list");
    };
    EXPECT_TRUE(eventually([&] { return has(atoms->netWmStateSticky); })) << seen();
    EXPECT_TRUE(has(atoms->netWmStateSkipTaskbar));
    EXPECT_TRUE(has(atoms->netWmStateSkipPager));
    EXPECT_EQ(PropertyRequest(ours, window, atoms->netWmDesktop, XCB_ATOM_CARDINAL, 1).values32(),
              std::vector<std::uint32_t>{0xFFFFFFFF});
    xcb_disconnect(ours);
}

}  // namespace
}  // namespace pivora

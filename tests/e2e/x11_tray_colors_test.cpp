// The tray host's colours for symbolic icons as the X11 backend follows them: the foreground
// of _NET_SYSTEM_TRAY_COLORS on the owner of the _NET_SYSTEM_TRAY_S<screen> selection, read
// again when the property changes and when another tray host takes the selection over.
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/x11/connection/x11_reply.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A tray host of our own: a window on a connection of its own that takes the tray selection
// over (from the session's tray host at first), holding `colours` from the start. It lets go
// of the selection when it goes.
class TrayHost {
public:
    explicit TrayHost(const std::vector<std::uint32_t>& colours = {})
        : connection_(xcb_connect(nullptr, &screen_), &xcb_disconnect) {
        xcb_connection_t* connection = connection_.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window_ = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        colorsAtom_ = intern(connection, "_NET_SYSTEM_TRAY_COLORS");
        if (!colours.empty()) set(XCB_ATOM_CARDINAL, colours);
        const xcb_atom_t selection = intern(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_));
        xcb_set_selection_owner(connection, window_, selection, XCB_CURRENT_TIME);
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
        owns_ = owner && owner->owner == window_;
    }

    bool ownsTheSelection() const { return owns_; }

    void set(xcb_atom_t type, const std::vector<std::uint32_t>& values) {
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, colorsAtom_, type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        xcb_flush(connection_.get());
    }

    void remove() {
        xcb_delete_property(connection_.get(), window_, colorsAtom_);
        xcb_flush(connection_.get());
    }

private:
    int screen_ = 0;
    Connection connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t colorsAtom_ = XCB_ATOM_NONE;
    bool owns_ = false;
};

class TrayColorsTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        trayColors().setChangedHandler([this] { ++changes; });
    }

    TrayColors& trayColors() { return desktop_->trayColors(); }

    // Whether the foreground becomes `expected`; it is read from memory, so the tries pause.
    bool foregroundBecomes(const std::optional<TrayColor>& expected) {
        return pivora::eventually([&] { return trayColors().foreground() == expected; }, effectDeadline,
                                  std::chrono::milliseconds(1));
    }

    std::atomic<int> changes = 0;
};

constexpr std::uint32_t full = 0xffff;

TEST_F(TrayColorsTest, TheForegroundFollowsTheTrayHostsPropertyAndIsNothingWhenItIsMalformed) {
    struct Case {
        const char* name;
        xcb_atom_t type;
        std::vector<std::uint32_t> values;  // empty: the property is removed
        std::optional<TrayColor> foreground;
    };
    // clang-format off
    const Case cases[] = {
        {"all four colours",                  XCB_ATOM_CARDINAL, {full, full, full, full, 0, 0, full, full, 0, 0, full, 0},
                                                                 TrayColor{255, 255, 255}},
        {"the foreground alone, in between",  XCB_ATOM_CARDINAL, {full, 0x8000, 0},      TrayColor{255, 128, 0}},
        {"too short",                         XCB_ATOM_CARDINAL, {full, full},           std::nullopt},
        {"blue",                              XCB_ATOM_CARDINAL, {0, 0, full},           TrayColor{0, 0, 255}},
        {"of another type",                   XCB_ATOM_INTEGER,  {full, full, full},     std::nullopt},
        {"blue again",                        XCB_ATOM_CARDINAL, {0, 0, full},           TrayColor{0, 0, 255}},
        {"removed",                           XCB_ATOM_CARDINAL, {},                     std::nullopt},
    };
    // clang-format on
    TrayHost host;
    ASSERT_TRUE(host.ownsTheSelection());
    ASSERT_TRUE(foregroundBecomes(std::nullopt));
    const int before = changes;
    int expectedChanges = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.values.empty()) {
            host.remove();
        } else {
            host.set(c.type, c.values);
        }
        ASSERT_TRUE(foregroundBecomes(c.foreground));
        // One report per change of the answer.
        ++expectedChanges;
        EXPECT_TRUE(pivora::eventually([&] { return changes - before == expectedChanges; }, effectDeadline,
                                       std::chrono::milliseconds(1)))
            << changes - before << " reports";
    }
}

TEST_F(TrayColorsTest, AnotherTrayHostBringsItsOwnColoursAndWithoutOneThereAreNone) {
    const TrayHost first({full, full, full});
    ASSERT_TRUE(first.ownsTheSelection());
    EXPECT_TRUE(foregroundBecomes(TrayColor{255, 255, 255}));
    {
        const TrayHost second({full, 0, 0});
        ASSERT_TRUE(second.ownsTheSelection());
        EXPECT_TRUE(foregroundBecomes(TrayColor{255, 0, 0}));
    }
    // The second host has gone, and the first no longer holds the selection: no tray host.
    EXPECT_TRUE(foregroundBecomes(std::nullopt));
}

}  // namespace
}  // namespace pivora

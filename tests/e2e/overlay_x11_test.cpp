// The overlay panels on a real X server under openbox, checked at the protocol level: they
// bypass the window manager, take no input, are cut to their border when no compositor
// runs, and showing one moves neither the active window nor the keyboard focus. And on the
// screen, under openbox and the compositing managers: a panel shows at every flash.
#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/x11_desktop.h"
#include "engine/decorative_panels.h"
#include "overlay/monitor_flash.h"
#include "overlay/overlay_panel.h"
#include "overlay/palette.h"
#include "overlay/switch_highlight.h"
#include "screen_pixels.h"
#include "support/eventually.h"
#include "support/qt_test_application.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

// The desktop layer on this X server, connected once for the whole program.
OwnWindows& ownWindows() {
    static const std::unique_ptr<Desktop> desktop = [] {
        std::string error;
        std::unique_ptr<Desktop> connected = connectX11Desktop({}, error);
        if (!connected) {
            std::fprintf(stderr, "no X11 desktop: %s\n", error.c_str());
            std::abort();
        }
        return connected;
    }();
    return desktop->ownWindows();
}

bool compositorRunning() { return ownWindows().compositorRunning(); }

class OverlayX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    void SetUp() override {
        connection_ = xcb_connect(nullptr, &screenNumber_);
        ASSERT_EQ(xcb_connection_has_error(connection_), 0);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
    }

    void TearDown() override { xcb_disconnect(connection_); }

    xcb_atom_t atom(const std::string& name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::optional<xcb_window_t> windowProperty(xcb_window_t window, xcb_atom_t property) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
        return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    std::optional<xcb_window_t> activeWindow() { return windowProperty(root_, atom("_NET_ACTIVE_WINDOW")); }

    xcb_window_t inputFocus() {
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    }

    void selectEvents(xcb_window_t window, std::uint32_t mask) {
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        roundTrip();
    }

    // A round trip: every request sent before has been handled.
    void roundTrip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    // Runs `handle` on every event that has arrived, while Qt's own events are processed,
    // until it answers true.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& handle) {
        return QTest::qWaitFor(
            [&] {
                while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                    if (handle(*event)) return true;
                }
                return false;
            },
            waitMs);
    }

    // Waits until the window manager has handled everything sent before: it answers a
    // frame-extents request for a window it does not manage by setting _NET_FRAME_EXTENTS
    // (EWMH, _NET_REQUEST_FRAME_EXTENTS).
    bool syncWithWindowManager() {
        const xcb_window_t probe = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        xcb_client_message_event_t request;
        std::memset(&request, 0, sizeof request);
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(connection_);
        const bool answered = waitForEvent([&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == probe && notify.atom == extents) return true;
            unhandled_.push_back(notify);
            return false;
        });
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        return answered;
    }

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::vector<xcb_property_notify_event_t> unhandled_;  // seen while waiting for something else
};

struct PanelCase {
    const char* name;
    QString panelName;
    std::function<std::function<void()>()> makeFlash;  // the flash, owning its flasher
};

class OverlayX11PanelTest : public OverlayX11Test, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(OverlayX11PanelTest, BypassesTheWindowManagerAndLeavesTheFocusAlone) {
    TestClientProcess client;
    const std::optional<std::uint32_t> focused = client.window("open focused 200 200 400 300");
    ASSERT_TRUE(focused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == *focused; }, waitMs));

    // The first flash creates the panel; the second reuses it, watched from its start.
    const std::function<void()> flash = GetParam().makeFlash();
    flash();
    const QList<OverlayPanel*> panels = topLevelWidgetsNamed<OverlayPanel>(GetParam().panelName);
    ASSERT_EQ(panels.size(), 1);
    OverlayPanel* panel = panels.front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isShowing(); }, waitMs));
    const xcb_window_t window = static_cast<xcb_window_t>(panel->windowHandle()->winId());
    EXPECT_TRUE(DecorativePanels::stored().contains(window));

    const xcb_window_t focusBefore = inputFocus();
    selectEvents(root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_shape_select_input(connection_, window, 1);
    // The flash's own connection may reach the server first: the selection must be in place.
    roundTrip();
    flash();
    // Shown by cutting the window to its border, gone by a cut that misses the window.
    const std::uint8_t shapeNotify = xcb_get_extension_data(connection_, &xcb_shape_id)->first_event + XCB_SHAPE_NOTIFY;
    bool shown = false;
    const bool shownAndGone = waitForEvent([&](const xcb_generic_event_t& event) {
        const auto type = event.response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY)
            unhandled_.push_back(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        if (type != shapeNotify) return false;
        const auto& notify = reinterpret_cast<const xcb_shape_notify_event_t&>(event);
        if (notify.shape_kind != XCB_SHAPE_SK_BOUNDING) return false;
        const bool onTheWindow = notify.extents_x >= 0 && notify.extents_y >= 0 && notify.extents_width > 1;
        if (onTheWindow) shown = true;
        return shown && !onTheWindow;
    });
    ASSERT_TRUE(shownAndGone);
    EXPECT_FALSE(panel->isShowing());
    ASSERT_TRUE(syncWithWindowManager());

    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->override_redirect, 1);
    // Mapped again at every flash, a slot-sized window would hold up the X server.
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);

    // No input region: the pointer goes to whatever lies beneath.
    const Reply<xcb_shape_get_rectangles_reply_t> input(xcb_shape_get_rectangles_reply(
        connection_, xcb_shape_get_rectangles(connection_, window, XCB_SHAPE_SK_INPUT), nullptr));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->rectangles_len, 0);

    // The virtual desktop runs no compositor: the window is cut to its border.
    ASSERT_FALSE(compositorRunning());
    const Reply<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(connection_, xcb_shape_query_extents(connection_, window), nullptr));
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->bounding_shaped, 1);

    EXPECT_EQ(activeWindow(), *focused);
    EXPECT_EQ(inputFocus(), focusBefore);
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    for (const xcb_property_notify_event_t& notify : unhandled_) {
        EXPECT_FALSE(notify.window == root_ && notify.atom == active) << "the active window changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, OverlayX11PanelTest,
    ::testing::Values(PanelCase{"DisplayFlash", QStringLiteral("monitorFlashPanel"),
                                [] {
                                    auto flasher =
                                        std::make_shared<MonitorFlash>(monitorFlashStyle(), compositorRunning);
                                    return std::function<void()>([flasher] {
                                        flasher->flash("display-test", {0, 0, 1920, 1080});
                                    });
                                }},
                      PanelCase{"SwitchHighlight", QStringLiteral("switchHighlightPanel"),
                                [] {
                                    auto highlight =
                                        std::make_shared<SwitchHighlight>(switchHighlightStyle(), compositorRunning);
                                    return std::function<void()>([highlight] {
                                        highlight->flash({"display-test", SlotID{0}}, {0, 24, 960, 1056});
                                    });
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayX11Test, CompositorCheckFollowsTheSelectionOwner) {
    EXPECT_FALSE(compositorRunning());

    // Stand in for a compositor: own its selection with a window of ours.
    const xcb_window_t owner = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = atom("_NET_WM_CM_S" + std::to_string(screenNumber_));
    xcb_set_selection_owner(connection_, owner, selection, XCB_CURRENT_TIME);
    roundTrip();
    // Followed by the selection's events, with no round trip of its own: soon, not at once.
    EXPECT_TRUE(
        eventually([&] { return compositorRunning(); }, std::chrono::seconds(10), std::chrono::milliseconds(1)));

    // The server drops the ownership with the owner's window.
    xcb_destroy_window(connection_, owner);
    roundTrip();
    EXPECT_TRUE(
        eventually([&] { return !compositorRunning(); }, std::chrono::seconds(10), std::chrono::milliseconds(1)));
}

// Between flashes the panel stays mapped and is cut to nothing: a compositor that went on
// drawing it through that cut would show it once only (Mutter did). A fade long enough for a
// loaded compositor to draw it at full strength.
TEST_F(OverlayX11Test, APanelShowsOnTheScreenAtEveryFlash) {
    OverlayPanel panel(QStringLiteral("testPanel"), {.colour = Palette::accent, .borderWidth = 6},
                       {.fadeMs = 1000, .holdFraction = 0.8, .deadlineMs = 1000});
    const QRect frame(1000, 500, 600, 400);
    // A strip across the panel's left border.
    const Rect strip{double(frame.x() - 10), double(frame.center().y()), 30, 10};
    ScreenPixels screen;
    ASSERT_TRUE(screen.connected());
    const std::vector<std::uint32_t> desktop = screen.settled(strip);
    ASSERT_FALSE(desktop.empty()) << "no still image of the root window";
    // The border covers a column of the strip at least, and moves a colour channel of the
    // desktop beneath by more than this.
    const std::size_t borderColumn = std::size_t(strip.height);
    constexpr int changeOfTheBorder = 32;
    for (int flash = 1; flash <= 3; ++flash) {
        SCOPED_TRACE("flash " + std::to_string(flash));
        panel.flash(frame, compositorRunning());
        std::size_t changed = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                changed = pixelsChanged(desktop, screen.read(strip), changeOfTheBorder);
                return changed >= borderColumn;
            },
            waitMs))
            << "not on the screen: " << changed << " pixels of " << desktop.size() << " changed";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isShowing(); }, waitMs));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return pixelsChanged(desktop, screen.read(strip), roundingStep) == 0; }, waitMs))
            << "still on the screen once ordered out";
    }
}

}  // namespace
}  // namespace pivora

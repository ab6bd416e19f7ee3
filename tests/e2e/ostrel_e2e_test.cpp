// The real program on the virtual desktop: started with shortcuts in a fresh configuration
// folder, it registers windows (a terminal among them) into the slots and switches them from key
// presses (XTEST, through xdotool), puts its icon into the tray, refuses a second start on
// any display, and ends on SIGTERM with its log written out.
#include <signal.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/tray_colors.h"
#include "desktop/x11/connection/x11_atoms.h"
#include "desktop/x11/connection/x11_reply.h"
#include "ostrel_fixture.h"
#include "server_pixels.h"
#include "support/bare_x_server.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "worker/rect.h"

namespace pivora {
namespace {

// The window's WM_CLASS contains `name`.
bool hasClass(xcb_connection_t* connection, xcb_window_t window, const std::string& name) {
    const auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply) return false;
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string value(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    return value.find(name) != std::string::npos;
}

std::optional<std::uint32_t> pidOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netWmPid) {
    const auto cookie = xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Whether a window of process `pid` lies inside a window of the tray host: embedded icons
// are reparented into the tray (the freedesktop System Tray protocol, XEMBED).
bool embeddedInTray(std::int32_t pid) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto closer = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection)) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto atomCookie = xcb_intern_atom(connection, 1, 11, "_NET_WM_PID");
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookie, nullptr));
    if (!atom) return false;

    // Every window with its parent, from the root down.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> windows;
    std::vector<xcb_window_t> pending{root};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            windows.emplace_back(children[i], parent);
            pending.push_back(children[i]);
        }
    }
    const auto parentOf = [&](xcb_window_t window) {
        const auto found = std::ranges::find(windows, window, &std::pair<xcb_window_t, xcb_window_t>::first);
        return found == windows.end() ? root : found->second;
    };
    for (const auto& [window, parent] : windows) {
        if (pidOf(connection, window, atom->atom) != static_cast<std::uint32_t>(pid)) continue;
        for (xcb_window_t above = parent; above != root; above = parentOf(above)) {
            if (hasClass(connection, above, "trayer")) return true;
        }
    }
    return false;
}

bool isLaunchLine(const std::string& message) { return message.starts_with("LAUNCH PivoraPoC "); }

// The session's tray host names colours for symbolic icons: its selection owner holds
// _NET_SYSTEM_TRAY_COLORS for one test, removed at its end.
class TrayHostColours {
public:
    TrayHostColours() : connection_(xcb_connect(nullptr, &screen_), &xcb_disconnect) {
        xcb_connection_t* connection = connection_.get();
        if (xcb_connection_has_error(connection)) return;
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
        const Reply<xcb_intern_atom_reply_t> selection(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
        const std::optional<X11Atoms> atoms = X11Atoms::intern(connection);
        if (!selection || !atoms) return;
        colours_ = atoms->netSystemTrayColors;
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection->atom), nullptr));
        if (owner) host_ = owner->owner;
    }
    TrayHostColours(const TrayHostColours&) = delete;
    TrayHostColours& operator=(const TrayHostColours&) = delete;
    ~TrayHostColours() {
        if (host_ == XCB_WINDOW_NONE) return;
        xcb_delete_property(connection_.get(), host_, colours_);
        xcb_flush(connection_.get());
    }

    bool found() const { return host_ != XCB_WINDOW_NONE; }

    // The foreground; each channel from 0 to 0xffff.
    void setForeground(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
        const std::uint32_t values[] = {red, green, blue};
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, host_, colours_, XCB_ATOM_CARDINAL, 32, 3,
                            values);
        xcb_flush(connection_.get());
    }

    // The pixels of `window` as the server shows it, row by row; empty when they cannot be
    // read as 24-bit colour in 32-bit pixels.
    std::vector<TrayColor> pixelsOf(xcb_window_t window) {
        xcb_connection_t* connection = connection_.get();
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!geometry) return {};
        return serverPixels(connection, window, 0, 0, geometry->width, geometry->height);
    }

private:
    int screen_ = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    xcb_window_t host_ = XCB_WINDOW_NONE;
    xcb_atom_t colours_ = XCB_ATOM_NONE;
};

// Whether an icon shows `colour` over the tray's background (its first pixel, which the
// glyph leaves clear): a quarter or more of it in `colour` and the rest between the two,
// neither a black glyph nor a dark outline.
::testing::AssertionResult drawnIn(const std::vector<TrayColor>& pixels, TrayColor colour) {
    if (pixels.empty()) return ::testing::AssertionFailure() << "no pixels";
    const TrayColor background = pixels.front();
    // Scaling the glyph to the tray's size rounds a blend by a step or two.
    const auto between = [](std::uint8_t value, std::uint8_t a, std::uint8_t b) {
        return value + 2 >= std::min(a, b) && value <= std::max(a, b) + 2;
    };
    std::size_t inColour = 0;
    std::vector<TrayColor> others;
    for (const TrayColor& pixel : pixels) {
        if (pixel == colour) ++inColour;
        if (!between(pixel.red, background.red, colour.red) || !between(pixel.green, background.green, colour.green) ||
            !between(pixel.blue, background.blue, colour.blue)) {
            others.push_back(pixel);
        }
    }
    if (others.empty() && inColour * 4 >= pixels.size()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << inColour << " of " << pixels.size() << " pixels in the colour, " << others.size() << " in others";
    if (!others.empty()) {
        failure << " such as (" << int(others[0].red) << ", " << int(others[0].green) << ", " << int(others[0].blue)
                << ")";
    }
    return failure;
}

TEST_F(OstrelE2ETest, ItsShortcutsRegisterWindowsIntoSlotsAndSwitchThem) {
    const Child ostrel = launch();

    // Each window is registered while it is the focused one, as a user would do it; Beta is a
    // terminal.
    std::vector<Element> left{openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1)};
    const TerminalWindow& beta = startTerminal("Beta", 100, 100);
    left.push_back(registerActive(beta.window(), Side::left, 2));
    left.push_back(openAndRegister("Gamma 100 100 400 300 title Gamma", Side::left, 3));
    const Element right = openAndRegister("delta 500 300 400 300 title Delta", Side::right, 1);
    ASSERT_FALSE(HasFailure());
    const std::optional<Size> cell = beta.cell();
    ASSERT_TRUE(cell) << "xterm asks for no size step";

    // The left windows lie on one frame (the terminal as near as its cells allow), the last
    // registered in front; Delta beside them.
    ASSERT_TRUE(eventually([&] {
        return frameOf(left[0]) && frameOf(left[0]) == frameOf(left[2]) && frameOf(left[1]) &&
               fillsSlot(*frameOf(left[1]), *frameOf(left[0]), *cell);
    })) << "frames "
        << (frameOf(left[0]) ? shortText(*frameOf(left[0])) : "none") << " and "
        << (frameOf(left[1]) ? shortText(*frameOf(left[1])) : "none");
    const Rect leftFrame = *frameOf(left[0]);
    ASSERT_TRUE(eventually([&] { return frameOf(right) && frameOf(right)->x == leftFrame.x + leftFrame.width; }));
    EXPECT_EQ(frameOf(right)->y, leftFrame.y);
    ASSERT_EQ(activeWindow(), right);

    // The user works in the right slot: each press brings the next left window on top, and
    // the keyboard focus stays on Delta. Previous goes back the same way. Each switch is
    // given the time to verify itself before the next press, which would supersede it.
    const auto resultLines = [&] { return startingWith(messages(), "RESULT #").size(); };
    const auto switchesTo = [&](const std::string& keys, std::size_t shown) {
        const auto results = resultLines();
        press(keys);
        EXPECT_TRUE(eventually([&] {
            return inFront(left[shown], left[(shown + 1) % 3]) && inFront(left[shown], left[(shown + 2) % 3]);
        })) << keys
            << " did not show left window " << shown;
        EXPECT_EQ(activeWindow(), right) << keys << " took the focus";
        EXPECT_TRUE(eventually([&] { return resultLines() == results + 1; })) << readFile(logFile());
    };
    for (const std::size_t shown : {0, 1, 2}) switchesTo("ctrl+alt+3", shown);
    switchesTo("ctrl+alt+4", 1);

    // Each switch was received, started and verified.
    const std::vector<std::string> logged = messages();
    EXPECT_EQ(std::ranges::count(logged, "HOTKEY RECEIVED: SWITCH_LEFT"), 3);
    EXPECT_EQ(std::ranges::count(logged, "HOTKEY RECEIVED: SWITCH_LEFT_PREV"), 1);
    EXPECT_EQ(std::ranges::count_if(logged, [](const std::string& m) { return m.starts_with("SWITCH #"); }), 4);
    for (const std::string& message : logged) {
        if (message.starts_with("RESULT #")) {
            EXPECT_NE(message.find(": PASS"), std::string::npos) << message;
        }
    }

    // Titles never reach the log.
    for (const std::string& message : logged) {
        for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"}) {
            EXPECT_EQ(message.find(title), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(alive(ostrel));
}

// X hands a closed client's id range to the next client that connects, so a new
// application's first window often has the number of a window that has just closed.
TEST_F(OstrelE2ETest, AWindowGivenAClosedWindowsNumberIsRegisteredWithItsOwnPid) {
    const Child ostrel = launch();
    auto closing = std::make_unique<TestClientProcess>();
    const Element closed = openActive(*closing, "Closing 100 100 400 300 title Closing");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    // Saved, and so known by its identity: a window closed before its first save is held,
    // not dropped, until its process ends.
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return std::ranges::any_of(saved.slots, [&](const SavedSlot& slot) {
            return windowNumbers(slot) == std::vector<std::uint32_t>{closed.window};
        });
    }));
    // As applications end: the window first, then, a moment later, the connection.
    ASSERT_EQ(closing->window("close Closing"), closed.window);
    ASSERT_TRUE(eventuallyLogged("PRUNE Left: window gone — "));
    closing.reset();

    TestClientProcess opening;
    const Element reused = openActive(opening, "Opening 100 100 400 300 title Opening");
    ASSERT_EQ(reused.window, closed.window) << "the server gave the new client another id range";
    press("ctrl+alt+1");
    EXPECT_TRUE(eventuallyLogged("IDENTITY: PivoraTestClient pid=" + std::to_string(opening.pid()) + " CG#" +
                                 std::to_string(reused.window) + " proven"));
    EXPECT_EQ(startingWith(messages(), "REGISTER Left [1] via hotkey: ").size(), 2u) << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

// A process that has exited is gone though its parent has not reaped it yet: signal 0 still
// finds such a zombie, yet its windows are dropped as its exit is seen, never held.
TEST_F(OstrelE2ETest, TheWindowsOfAnExitedProcessAreDroppedBeforeItsParentReapsIt) {
    const Child ostrel = launch();
    TestClientProcess held;  // this test is its parent and reaps it only at its end
    const Element window = openActive(held, "Held 100 100 400 300 title Held");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    // Saved, as a window of a process that lives on must be to be held rather than dropped.
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector<std::uint32_t>{window.window};
    }));

    ASSERT_EQ(held.send("quit"), "ok");
    // The client closes its connection before it exits, so the window may be held for the
    // moment in between; the exit itself prunes it, unreaped as the process stays.
    EXPECT_TRUE(eventuallyLogged("PRUNE Left: window gone — ")) << readFile(logFile());
    EXPECT_EQ(::kill(held.pid(), 0), 0) << "reaped before the end of the test";
    EXPECT_TRUE(eventuallyLogged("MODEL Left=[] | Right=[]")) << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelE2ETest, ItsIconIsEmbeddedInTheTray) {
    const Child ostrel = launch();
    EXPECT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
    EXPECT_TRUE(eventually([&] { return embeddedInTray(ostrel.pid); })) << "no window of ours inside the tray";
}

// Trays on X11 show an icon as it is: our black glyph vanished on a dark panel.
TEST_F(OstrelE2ETest, ItsIconIsDrawnInTheTrayHostsForegroundColourAndFollowsIt) {
    TrayHostColours colours;
    ASSERT_TRUE(colours.found()) << "no tray host";
    colours.setForeground(0xffff, 0xffff, 0xffff);
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
    ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
    const auto icon = static_cast<xcb_window_t>(std::stoul(visibleWindowsOf(ostrel.pid).front()));

    ::testing::AssertionResult white = ::testing::AssertionFailure();
    EXPECT_TRUE(eventually([&] {
        return white = drawnIn(colours.pixelsOf(icon), {255, 255, 255});
    })) << white.message();
    colours.setForeground(0xffff, 0, 0);
    ::testing::AssertionResult red = ::testing::AssertionFailure();
    EXPECT_TRUE(eventually([&] { return red = drawnIn(colours.pixelsOf(icon), {255, 0, 0}); })) << red.message();
    EXPECT_TRUE(alive(ostrel));
}

// The README's example settings file, as a new user writes it before the first start.
nlohmann::json readmeExampleSettings() {
    std::istringstream readme(readFile(README_PATH));
    for (std::string line; std::getline(readme, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 11, R"({"hotkeys":)") == 0) {
            return nlohmann::json::parse(line.substr(start), nullptr, false);
        }
    }
    return nullptr;
}

TEST_F(OstrelE2ETest, AFirstStartWithTheReadmesSettingsFileSwitchesEveryDisplayOn) {
    const nlohmann::json example = readmeExampleSettings();
    ASSERT_TRUE(example.is_object()) << "no example settings file in " << README_PATH;
    std::ofstream(defaultsFile()) << example.dump();
    ASSERT_NO_FATAL_FAILURE(splitScreen());
    const Child ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("DISPLAYS: active="));
    EXPECT_EQ(startingWith(messages(), "DISPLAYS: active=").front().rfind(R"(DISPLAYS: active=["left", "right"] )", 0),
              0u)
        << readFile(logFile());
    const nlohmann::json stored = nlohmann::json::parse(readFile(defaultsFile()));
    EXPECT_EQ(stored["enabledMonitors"], nlohmann::json::parse(R"(["display-left", "display-right"])"));
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelE2ETest, ASecondStartSaysThatOneIsRunningAndExitsZero) {
    const Child first = launch();
    Child second = start(stateFolder_ / "second.out");
    const Exit exit = waitFor(second);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(readFile(stateFolder_ / "second.out"),
              "ostrel: already running on display " + std::string(std::getenv("DISPLAY")) + "\n");
    EXPECT_TRUE(alive(first));
}

// One user's displays share the defaults file, which each copy would rewrite from its own
// slots: a start on another spelling of the display, or on another X server, is refused too.
TEST_F(OstrelE2ETest, ASecondStartOnAnyDisplayOfTheSameFilesNamesTheRunningOnesAndExits) {
    const std::string display = std::getenv("DISPLAY");
    ASSERT_TRUE(display.starts_with(":")) << display;
    const BareXServer otherServer;
    ASSERT_FALSE(otherServer.display().empty()) << "Xvfb did not start";

    const Child first = launch();
    const Element left = openActive("Left 100 100 400 300 title Left");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    const Element right = openActive("Right 1100 300 400 300 title Right");
    press("ctrl+alt+2");
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via hotkey: "));
    const auto bothSaved = [&](const SavedRegistrations& saved) {
        return saved.slots.size() == 2 && windowNumbers(saved.slots[0]) == std::vector{left.window} &&
               windowNumbers(saved.slots[1]) == std::vector{right.window};
    };
    ASSERT_TRUE(eventuallySaved(bothSaved)) << readFile(defaultsFile());

    const std::pair<const char*, std::string> starts[] = {
        {"another spelling", "unix" + display},
        {"another X server", otherServer.display()},
    };
    int started = 0;
    for (const auto& [name, elsewhere] : starts) {
        SCOPED_TRACE(name);
        const Path output = stateFolder_ / ("second-" + std::to_string(++started) + ".out");
        Child second = start(output, {{"DISPLAY", elsewhere}});
        const Exit exit = waitFor(second);
        EXPECT_TRUE(exit.exited) << "a second copy runs on " << elsewhere;
        if (!exit.exited) continue;
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(readFile(output), "ostrel: already running on display " + display + "\n");
    }
    EXPECT_EQ(std::ranges::count_if(messages(), isLaunchLine), 1);
    EXPECT_TRUE(eventuallySaved(bothSaved)) << readFile(defaultsFile());
    EXPECT_TRUE(alive(first));
}

TEST_F(OstrelE2ETest, SigtermEndsItWithTheLogWrittenOut) {
    Child ostrel = launch();
    ASSERT_EQ(::kill(ostrel.pid, SIGTERM), 0);
    const Exit exit = waitFor(ostrel);
    ASSERT_TRUE(exit.exited) << "still running after SIGTERM";
    EXPECT_EQ(exit.status, 0);
    const std::vector<std::string> logged = messages();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged[logged.size() - 2], "QUIT: SIGTERM");
    EXPECT_EQ(logged.back(), "QUIT: done");
    // The lock went with it: the next start runs.
    start(stateFolder_ / "again.out");
    EXPECT_TRUE(eventually([&] { return std::ranges::count_if(messages(), isLaunchLine) == 2; }));
}

TEST_F(OstrelE2ETest, InAWaylandSessionItSaysOnceThatItManagesOnlyX11Windows) {
    start(stateFolder_ / "ostrel.out", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}});
    ASSERT_TRUE(eventuallyLogged("LAUNCH PivoraPoC "));
    const std::vector<std::string> logged = messages();
    EXPECT_EQ(std::ranges::count(logged, "SESSION: Wayland — only X11 (Xwayland) windows are managed"), 1);
    // Qt was kept on X11, where the tray is.
    EXPECT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
}

TEST_F(OstrelE2ETest, WithoutAnXDisplayItSaysSoAndExitsOne) {
    Child ostrel = start(stateFolder_ / "nodisplay.out", {{"DISPLAY", std::nullopt}});
    const Exit exit = waitFor(ostrel);
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(readFile(stateFolder_ / "nodisplay.out"),
              "ostrel: no X display (DISPLAY is not set); Ostrel needs an X11 session\n");
}

}  // namespace
}  // namespace pivora

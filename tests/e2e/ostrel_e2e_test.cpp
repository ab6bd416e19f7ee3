// The real program on the virtual desktop: started with shortcuts in a fresh configuration
// folder, it registers the test client's windows into the slots and switches them from key
// presses (XTEST, through xdotool), puts its icon into the tray, refuses a second start,
// and ends on SIGTERM with its log written out.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/x11/x11_reply.h"
#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "settings/hot_key_table.h"
#include "support/log_lines.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;
using A = HotKeyAction;

// A started program and its exit.
using Child = SpawnedProgram;

struct Exit {
    bool exited = false;  // false: it did not end within the deadline
    int status = -1;      // the exit code
};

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

class OstrelE2ETest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        for (const fs::path& folder : {configHome(), stateHome(), runtimeFolder()}) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_all);
        }
        fs::create_directories(configHome() / "ostrel");
        // ⌃⌥1 and ⌃⌥2 register the front window into the left and right slots, ⌃⌥3 and ⌃⌥4
        // show the left slot's next and previous window (macOS key codes 18 to 21 are the
        // digit keys 1 to 4).
        const std::uint32_t controlOption = HotKeyModifier::control | HotKeyModifier::option;
        const HotKeyTable shortcuts{{A::registerLeft, {18, controlOption, "⌃⌥1"}},
                                    {A::registerRight, {19, controlOption, "⌃⌥2"}},
                                    {A::leftNext, {20, controlOption, "⌃⌥3"}},
                                    {A::leftPrev, {21, controlOption, "⌃⌥4"}}};
        std::ofstream(configHome() / "ostrel" / "defaults.json")
            << nlohmann::json{{"hotkeys", encodeHotKeyTable(shortcuts)}}.dump();
    }

    void TearDown() override {
        for (Child& child : children_) {
            if (child.pidfd < 0) continue;
            ::kill(child.pid, SIGKILL);
            waitFor(child);
        }
        X11DesktopTest::TearDown();
    }

    fs::path configHome() const { return stateFolder_ / "config"; }
    fs::path stateHome() const { return stateFolder_ / "state"; }
    fs::path runtimeFolder() const { return stateFolder_ / "runtime"; }
    fs::path logFile() const { return stateHome() / "ostrel" / "Ostrel.log"; }

    // Starts the program with our folders and `changes` to the environment (a variable
    // without a value is removed); its standard output goes to `output`.
    Child start(const fs::path& output, EnvironmentChanges changes = {}) {
        changes.emplace("XDG_CONFIG_HOME", configHome().string());
        changes.emplace("XDG_STATE_HOME", stateHome().string());
        changes.emplace("XDG_RUNTIME_DIR", runtimeFolder().string());
        Child child;
        const int spawned = spawnProgram(OSTREL_PATH, changes, output, child);
        EXPECT_EQ(spawned, 0) << "cannot start " << OSTREL_PATH;
        if (spawned != 0) return {};
        EXPECT_GE(child.pidfd, 0);
        children_.push_back(child);
        return child;
    }

    // Starts the program and waits for its launch line.
    Child launch() {
        const Child child = start(stateFolder_ / "ostrel.out");
        EXPECT_TRUE(eventuallyLogged("LAUNCH PivoraPoC ")) << "no launch line in " << logFile();
        return child;
    }

    // Waits, within the deadline, for the child to end and reaps it.
    Exit waitFor(Child& child) {
        const std::optional<int> status = waitForExit(child, effectDeadline);
        if (!status) return {};
        for (Child& kept : children_) {
            if (kept.pid == child.pid) kept.pidfd = -1;
        }
        return {true, WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
    }

    static bool alive(const Child& child) { return child.pid > 0 && ::kill(child.pid, 0) == 0; }

    // The log's messages without their time stamps.
    std::vector<std::string> messages() const { return messagesInFile(logFile()); }

    ::testing::AssertionResult eventuallyLogged(const std::string& prefix) {
        const bool found = eventually([&] {
            return std::ranges::any_of(messages(), [&](const std::string& m) { return m.starts_with(prefix); });
        });
        if (found) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << prefix << "\" in the log:\n" << readFile(logFile());
    }

    // Types the keys through XTEST, as the user would.
    static void press(const std::string& keys) { ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0) << keys; }

    // Opens a window of the test client and waits until it is the active one.
    Element openActive(const std::string& arguments) {
        const Element window = open(arguments);
        EXPECT_TRUE(eventually([&] { return activeWindow() == window; })) << "the new window did not become active";
        return window;
    }

    std::optional<Rect> frameOf(const Element& window) const {
        for (const CGWin& each : clientWindows()) {
            if (each.number == window.window) return each.bounds;
        }
        return std::nullopt;
    }

    // Whether `upper` is in front of `lower` in the stacking order.
    bool inFront(const Element& upper, const Element& lower) const {
        const std::vector<std::int64_t> order = clientWindowNumbers();
        const auto a = std::ranges::find(order, upper.window);
        const auto b = std::ranges::find(order, lower.window);
        return a != order.end() && b != order.end() && a < b;
    }

private:
    std::vector<Child> children_;
};

TEST_F(OstrelE2ETest, ItsShortcutsRegisterWindowsIntoSlotsAndSwitchThem) {
    const Child ostrel = launch();

    // Each window is registered while it is the focused one, as a user would do it.
    std::vector<Element> left;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        left.push_back(openActive(std::string(name) + " 100 100 400 300 title " + name));
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(left.size()) + "] via hotkey: "));
    }
    const Element right = openActive("delta 500 300 400 300 title Delta");
    press("ctrl+alt+2");
    ASSERT_TRUE(eventuallyLogged("REGISTER Right [1] via hotkey: "));

    // The left windows lie on one frame, the last registered in front; Delta beside them.
    ASSERT_TRUE(eventually([&] {
        return frameOf(left[0]) && frameOf(left[0]) == frameOf(left[1]) && frameOf(left[1]) == frameOf(left[2]);
    }));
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

TEST_F(OstrelE2ETest, ItsIconIsEmbeddedInTheTray) {
    const Child ostrel = launch();
    EXPECT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
    EXPECT_TRUE(eventually([&] { return embeddedInTray(ostrel.pid); })) << "no window of ours inside the tray";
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

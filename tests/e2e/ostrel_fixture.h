// The real program on the virtual desktop: started with private XDG folders whose
// configuration holds the test shortcuts, driven by key presses (XTEST, through xdotool) and
// read back through its log, the X server's frames and stacking.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "persistence/saved_registrations.h"
#include "persistence/saved_registrations_json.h"
#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "settings/hot_key_table.h"
#include "support/log_lines.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"
#include "terminal_window.h"
#include "x11_desktop_fixture.h"

namespace pivora {

// A started program and its exit.
using Child = SpawnedProgram;

struct Exit {
    bool exited = false;  // false: it did not end within the deadline
    int status = -1;      // the exit code
    int signal = 0;       // the signal that ended it, if one did
};

class OstrelE2ETest : public X11DesktopTest {
protected:
    using Path = std::filesystem::path;

    // A screenshot of the whole desktop into the file the environment variable names, when
    // it is set: for looking at what a test shows.
    static void screenshotIfAsked(const char* variable) {
        if (const char* file = std::getenv(variable)) {
            EXPECT_EQ(std::system(("import -window root '" + std::string(file) + "'").c_str()), 0);
        }
    }

    // The mapped X windows of process `pid` (its tray icon, menus and windows), as xdotool
    // finds them by their _NET_WM_PID.
    static std::vector<std::string> visibleWindowsOf(std::int32_t pid) {
        const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
        const std::unique_ptr<FILE, decltype(&pclose)> output(popen(command.c_str(), "r"), &pclose);
        std::vector<std::string> windows;
        if (!output) return windows;
        char line[64];
        while (std::fgets(line, sizeof line, output.get())) {
            std::istringstream words(line);
            std::string window;
            if (words >> window) windows.push_back(window);
        }
        return windows;
    }

    void SetUp() override {
        X11DesktopTest::SetUp();
        for (const Path& folder : {configHome(), stateHome(), runtimeFolder()}) {
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        }
        std::filesystem::create_directories(configHome() / "ostrel");
        // ⌃⌥1 and ⌃⌥2 register the front window into the left and right slots, ⌃⌥3 and ⌃⌥4
        // show the left slot's next and previous window (macOS key codes 18 to 21 are the
        // digit keys 1 to 4).
        const std::uint32_t controlOption = HotKeyModifier::control | HotKeyModifier::option;
        const HotKeyTable shortcuts{{HotKeyAction::registerLeft, {18, controlOption, "⌃⌥1"}},
                                    {HotKeyAction::registerRight, {19, controlOption, "⌃⌥2"}},
                                    {HotKeyAction::leftNext, {20, controlOption, "⌃⌥3"}},
                                    {HotKeyAction::leftPrev, {21, controlOption, "⌃⌥4"}}};
        std::ofstream(defaultsFile()) << nlohmann::json{{"hotkeys", encodeHotKeyTable(shortcuts)}}.dump();
    }

    void TearDown() override {
        terminals_.clear();
        for (Child& child : children_) {
            if (child.pidfd < 0) continue;
            ::kill(child.pid, SIGKILL);
            waitFor(child);
        }
        if (split_) std::system("{ xrandr --delmonitor left; xrandr --delmonitor right; } >/dev/null 2>&1");
        X11DesktopTest::TearDown();
    }

    // Settings the program finds at launch.
    void presetDefaults(const nlohmann::json& values) {
        nlohmann::json defaults = nlohmann::json::parse(std::ifstream(defaultsFile()));
        defaults.update(values);
        std::ofstream(defaultsFile()) << defaults.dump();
    }

    // Two displays side by side on the one screen until the test ends, the left one
    // `leftWidth` wide; the left one is the main display.
    void splitScreen(int leftWidth = 960) {
        split_ = true;
        const std::string left = std::to_string(leftWidth), right = std::to_string(1920 - leftWidth);
        const std::string command = "xrandr --setmonitor left " + left + "/" + std::to_string(leftWidth * 254 / 960) +
                                    "x1080/286+0+0 screen >/dev/null && xrandr --setmonitor right " + right + "/" +
                                    std::to_string((1920 - leftWidth) * 254 / 960) + "x1080/286+" + left +
                                    "+0 none >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The same two displays, both switched on.
    void splitIntoTwoDisplays() {
        ASSERT_NO_FATAL_FAILURE(splitScreen());
        presetDefaults({{"enabledMonitors", {"display-left", "display-right"}}});
    }

    // trayer as scripts/xsession starts it, a 120 × 24 panel at the top right (its output in
    // trayer.log): 0 once started.
    int startTrayer(SpawnedProgram& panel) const {
        return spawnProgram(
            "/usr/bin/trayer", {}, stateFolder_ / "trayer.log", panel,
            {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "24",
             "--SetDockType", "true", "--SetPartialStrut", "true", "--expand", "false", "--transparent", "false"});
    }

    Path configHome() const { return stateFolder_ / "config"; }
    Path stateHome() const { return stateFolder_ / "state"; }
    Path runtimeFolder() const { return stateFolder_ / "runtime"; }
    Path logFile() const { return stateHome() / "ostrel" / "Ostrel.log"; }
    Path defaultsFile() const { return configHome() / "ostrel" / "defaults.json"; }
    Path widgetsFile() const { return stateFolder_ / "widgets.txt"; }

    // Starts the program with our folders and `changes` to the environment (a variable
    // without a value is removed); its standard output goes to `output`.
    Child start(const Path& output, EnvironmentChanges changes = {}) {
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

    // Starts the program (with `changes` to the environment) and waits until this start has
    // written its launch line and the launch restore its decision: a signal sooner would find
    // the restore still writing.
    Child launch(EnvironmentChanges changes = {}) {
        const std::size_t before = messages().size();
        const Child child = start(stateFolder_ / "ostrel.out", std::move(changes));
        const auto logged = [&](const std::string& prefix) {
            return !startingWith(withoutFirst(messages(), before), prefix).empty();
        };
        EXPECT_TRUE(eventually([&] { return logged("LAUNCH PivoraPoC ") && logged("RESTORE: "); }))
            << "no launch or launch restore line in " << logFile() << ":\n"
            << readFile(logFile());
        return child;
    }

    // Waits, within the deadline, for the child to end and reaps it.
    Exit waitFor(Child& child) {
        const std::optional<int> status = waitForExit(child, effectDeadline);
        if (!status) return {};
        for (Child& kept : children_) {
            if (kept.pid == child.pid) kept.pidfd = -1;
        }
        return {true, WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, WIFSIGNALED(*status) ? WTERMSIG(*status) : 0};
    }

    static bool alive(const Child& child) { return child.pid > 0 && ::kill(child.pid, 0) == 0; }

    // Ends the program as a logout does, and reaps it.
    void stop(Child& ostrel) {
        ASSERT_EQ(::kill(ostrel.pid, SIGTERM), 0);
        const Exit exit = waitFor(ostrel);
        ASSERT_TRUE(exit.exited) << "still running after SIGTERM";
        EXPECT_EQ(exit.status, 0);
    }

    // The environment in which the program reports where its named widgets show, so that a
    // test finds what it clicks whatever the fonts make of the layout.
    EnvironmentChanges reportingWidgets() const { return {{"OSTREL_TEST_GEOMETRY", widgetsFile().string()}}; }

    // The widgets named `name` that show now, in the order of the widget tree: the part of
    // each that is in view, in root coordinates.
    std::vector<Rect> widgetsShown(const std::string& name) const {
        std::vector<Rect> shown;
        std::istringstream lines(readFile(widgetsFile()));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string named;
            Rect rect;
            if (words >> named >> rect.x >> rect.y >> rect.width >> rect.height && named == name) shown.push_back(rect);
        }
        return shown;
    }

    // The `index`th widget named `name`, once `count` of them show (at least index + 1 when
    // `count` is 0); nothing when they did not within the deadline.
    std::optional<Rect> eventuallyShown(const std::string& name, std::size_t index, std::size_t count = 0) {
        std::vector<Rect> shown;
        const bool found = eventually([&] {
            shown = widgetsShown(name);
            return count == 0 ? shown.size() > index : shown.size() == count;
        });
        EXPECT_TRUE(found) << "no " << name << " #" << index << " in view:\n" << readFile(widgetsFile());
        return found && index < shown.size() ? std::optional(shown[index]) : std::nullopt;
    }

    // The stored "registrations" document, once it satisfies `holds`; nothing when it did
    // not within the deadline.
    std::optional<SavedRegistrations> eventuallySaved(const std::function<bool(const SavedRegistrations&)>& holds) {
        std::optional<SavedRegistrations> found;
        const bool held = eventually([&] {
            const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
            if (!defaults.is_object() || !defaults.contains("registrations") || !defaults["registrations"].is_string())
                return false;
            found = decodeSavedRegistrations(defaults["registrations"].get<std::string>());
            return found && holds(*found);
        });
        return held ? found : std::nullopt;
    }

    // The window numbers of a saved slot, in slot order.
    static std::vector<std::uint32_t> windowNumbers(const SavedSlot& slot) {
        std::vector<std::uint32_t> numbers;
        for (const SavedWindow& window : slot.windows) numbers.push_back(window.windowID);
        return numbers;
    }

    // The active window when it is the settings window of `ostrel`.
    std::optional<Element> activeSettingsWindow(const Child& ostrel) {
        const std::optional<Element> active = activeWindow();
        if (!active || active->pid != ostrel.pid ||
            ax_->string(*active, Attribute::title) != std::optional<std::string>("オストレル 設定")) {
            return std::nullopt;
        }
        return active;
    }

    // The log's messages without their time stamps.
    std::vector<std::string> messages() const {
        if (!log_) log_.emplace(logFile());
        return log_->messages();
    }

    ::testing::AssertionResult eventuallyLogged(const std::string& prefix) {
        const bool found = eventually([&] {
            return std::ranges::any_of(messages(), [&](const std::string& m) { return m.starts_with(prefix); });
        });
        if (found) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << prefix << "\" in the log:\n" << readFile(logFile());
    }

    // Types the keys through XTEST, as the user would.
    static void press(const std::string& keys) { ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0) << keys; }

    // One press of the left slot's next-window shortcut (the tests' ⌃⌥3); its switch's RESULT line.
    std::string switchLeft() {
        const std::size_t before = startingWith(messages(), "RESULT #").size();
        press("ctrl+alt+3");
        std::vector<std::string> results;
        eventually([&] { return (results = startingWith(messages(), "RESULT #")).size() > before; });
        return results.size() > before ? results[before] : "no switch result";
    }

    // Opens a window of the test client (or of `client`) and makes it the active one.
    Element openActive(const std::string& arguments) { return openActive(client_, arguments); }
    Element openActive(TestClientProcess& client, const std::string& arguments) {
        const Element window = open(client, arguments);
        focus(window);
        return window;
    }

    // Opens a window as `openActive` does and registers it with the left (ctrl+alt+1) or right
    // (ctrl+alt+2) shortcut, while it is the focused one, as a user would; `position` is its
    // place in the slot the log names.
    enum class Side { left, right };
    Element openAndRegister(const std::string& arguments, Side side, std::size_t position) {
        return registerActive(open(arguments), side, position);
    }

    // The same for `window`, made the active one.
    Element registerActive(const Element& window, Side side, std::size_t position) {
        focus(window);
        press(side == Side::left ? "ctrl+alt+1" : "ctrl+alt+2");
        EXPECT_TRUE(eventuallyLogged(std::string(side == Side::left ? "REGISTER Left [" : "REGISTER Right [") +
                                     std::to_string(position) + "] via hotkey: "));
        return window;
    }

    // A terminal titled `title` asking for (x, y), open until the test ends; its window's number
    // is 0 when it did not appear.
    TerminalWindow& startTerminal(const std::string& title, int x, int y) {
        terminals_.push_back(std::make_unique<TerminalWindow>(title, x, y, stateFolder_, *windowServer_));
        EXPECT_NE(terminals_.back()->window().window, 0u) << "xterm's window was not listed";
        return *terminals_.back();
    }

    std::optional<Rect> frameOf(const Element& window) const {
        for (const CGWin& each : windowServer_->onScreen()) {
            if (each.number == window.window) return each.bounds;
        }
        return std::nullopt;
    }

    // Whether `upper` is in front of `lower` in the stacking order.
    bool inFront(const Element& upper, const Element& lower) const {
        std::vector<std::int64_t> order;
        for (const CGWin& each : windowServer_->onScreen()) order.push_back(each.number);
        const auto a = std::ranges::find(order, upper.window);
        const auto b = std::ranges::find(order, lower.window);
        return a != order.end() && b != order.end() && a < b;
    }

private:
    std::vector<std::unique_ptr<TerminalWindow>> terminals_;
    std::vector<Child> children_;
    bool split_ = false;
    mutable std::optional<LogFollower> log_;
};

}  // namespace pivora

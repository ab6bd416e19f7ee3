// The running program and the bare grabber on the virtual desktop.
#include "ostrel_desk.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "support/eventually.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The two codes must name the same physical key: ostrel learns macKeyCode through its saved table,
// while the observer taps xKeyCode. If they drift apart, the tap reaches a key ostrel never
// registered and the waits for its log lines or frames run out.
struct Shortcut {
    HotKeyAction action;
    std::uint32_t macKeyCode;  // the saved table's positional code
    xcb_keycode_t xKeyCode;    // the same key for XTEST
    const char* display;
};

constexpr Shortcut registerLeft{HotKeyAction::registerLeft, 18, 10, "⌃⌥1"};
constexpr Shortcut registerRight{HotKeyAction::registerRight, 19, 11, "⌃⌥2"};
constexpr Shortcut leftNext{HotKeyAction::leftNext, 20, 12, "⌃⌥3"};
// Before each quiet press: a switch's verification samples run up to 750 ms after it, and
// neither side is to be charged for the other's leftovers.
constexpr auto quietTime = 1s;
// Ctrl+Alt+5 for the bare grabber: a second grab of ostrel's own combination gets BadAccess.
constexpr xcb_keycode_t bareKey = 14;

// True once `condition` holds, false when it did not within the deadline; tried every 10 ms.
bool withinDeadline(const std::function<bool()>& condition) {
    return pivora::eventually(condition, benchEffectDeadline, 10ms);
}

HotKeyTable sceneShortcuts() {
    // These are the modifiers that holdControlAlt presses around each tap; a shortcut with any
    // other set would not match the scene's presses.
    const std::uint32_t controlOption = HotKeyModifier::control | HotKeyModifier::option;
    HotKeyTable shortcuts;
    for (const Shortcut& shortcut : {registerLeft, registerRight, leftNext}) {
        shortcuts.emplace(shortcut.action, HotKeySpec{shortcut.macKeyCode, controlOption, shortcut.display});
    }
    return shortcuts;
}

}  // namespace

std::optional<long> statusField(const fs::path& file, std::string_view name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name)) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return std::nullopt;
}

Ostrel::~Ostrel() {
    // A pid of 0 would make kill signal the benchmark's own process group, and -1 every process it
    // may signal.
    if (program_.pid <= 0) return;
    ::kill(program_.pid, SIGTERM);
    // This body runs before the members are destroyed, so the process is stopped while its
    // temporary folder still exists. SIGKILL is the fallback after the deadline, and waitpid then
    // reaps the child so that no zombie stays.
    if (!waitForExit(program_, benchEffectDeadline)) {
        ::kill(program_.pid, SIGKILL);
        ::waitpid(program_.pid, nullptr, 0);
        if (program_.pidfd >= 0) ::close(program_.pidfd);
    }
}

bool Ostrel::start(const HotKeyTable& shortcuts, std::string& error) {
    const std::vector<std::pair<std::string, fs::path>> folders = {{"XDG_CONFIG_HOME", folder_ / "config"},
                                                                   {"XDG_STATE_HOME", folder_ / "state"},
                                                                   {"XDG_RUNTIME_DIR", folder_ / "runtime"}};
    EnvironmentChanges changes;
    for (const auto& [name, path] : folders) {
        fs::create_directories(path);
        // The XDG convention wants the runtime folder accessible to its owner only, so the mode is
        // replaced rather than left to the umask.
        fs::permissions(path, fs::perms::owner_all);
        changes.emplace(name, path.string());
    }
    fs::create_directories(folder_ / "config" / "ostrel");
    // The stream is a temporary, destroyed at the end of this statement: the settings are flushed
    // and closed before the program that reads them is spawned.
    std::ofstream(folder_ / "config" / "ostrel" / "defaults.json")
        << nlohmann::json{{"hotkeys", encodeHotKeyTable(shortcuts)}, {"mouseMode", "control"}}.dump();

    const fs::path output = folder_ / "ostrel.out";
    const int spawned = spawnProgram(OSTREL_PATH, changes, output, program_);
    if (spawned != 0) {
        error = std::string("cannot start " OSTREL_PATH ": ") + std::strerror(spawned);
        return false;
    }
    // A successful spawn only shows that the process exists; the launch line shows that it runs
    // and writes its log. On a timeout the process is left to the destructor.
    if (!logged("LAUNCH PivoraPoC ")) {
        error = "ostrel wrote no launch line; its output is in " + output.string();
        return false;
    }
    return true;
}

std::size_t Ostrel::loggedCount(const std::string& prefix) const {
    return startingWith(messagesInFile(folder_ / "state" / "ostrel" / "Ostrel.log"), prefix).size();
}

// `count` is a total over the whole log, not a number of new lines. To wait for one more, take
// loggedCount before the input and pass that plus one.
bool Ostrel::logged(const std::string& prefix, std::size_t count) const {
    return withinDeadline([&] { return loggedCount(prefix) >= count; });
}

std::optional<std::string> OstrelDesk::start() {
    if (!observer_.ok() || !grabber_.ok()) return "no X display: run under scripts/xsession run --";
    if (!observer_.hasXTest()) return "the X server has no XTEST extension";
    // The bare key is grabbed before ostrel starts, so a conflict with another client ends the
    // setup early.
    if (!grabber_.grabControlAlt(bareKey)) return "another client holds Ctrl+Alt+5";
    observer_.watchFrames();
    std::string error;
    if (!ostrel_.start(sceneShortcuts(), error)) return error;
    if (leftApp_.pid() == 0 || rightApp_.pid() == 0) return "pivora_test_client did not start";

    // Each window is opened (a new window takes the focus) and registered by its shortcut.
    const auto openAndRegister = [&](TestClientProcess& app, const std::string& open, const Shortcut& shortcut,
                                     const std::string& registered) -> std::optional<xcb_window_t> {
        const auto window = app.window(open);
        // The shortcut registers whichever window has the focus, so tapping before the new window
        // is active could register another one.
        if (!window || !withinDeadline([&] { return observer_.activeWindow() == *window; })) return std::nullopt;
        observer_.holdControlAlt(true);
        observer_.tap(shortcut.xKeyCode);
        observer_.holdControlAlt(false);
        if (!ostrel_.logged(registered)) return std::nullopt;
        return window;
    };
    for (const char* name : {"one", "two", "three"}) {
        const std::string open = "open " + std::string(name) + " 40 60 400 300 title Left " + name;
        // The number in brackets makes each pass wait for its own line: with one window stored,
        // the second pass looks for "REGISTER Left [2]". A fixed prefix would already be satisfied
        // by the first.
        const std::string registered = "REGISTER Left [" + std::to_string(leftWindows_.size() + 1) + "] via hotkey: ";
        const auto window = openAndRegister(leftApp_, open, registerLeft, registered);
        // The frame is kept beside the client window because the timing waits for the frame's
        // configure event, while restacking names the client window. Both vectors share one index.
        const auto frame = window ? observer_.frameOf(*window) : std::nullopt;
        if (!frame) return "no \"" + registered + "\" line for a focused left window";
        leftWindows_.push_back(*window);
        leftFrames_.push_back(*frame);
    }
    shown_ = leftWindows_.size() - 1;  // the last registered one is in front
    const std::string registered = "REGISTER Right [1] via hotkey: ";
    const auto right =
        openAndRegister(rightApp_, "open four 1000 60 400 300 title Right four", registerRight, registered);
    if (!right) return "no \"" + registered + "\" line for the focused right window";
    rightWindow_ = *right;
    return std::nullopt;
}

std::optional<double> OstrelDesk::pressOstrel() {
    return timedInput([&] { observer_.tap(leftNext.xKeyCode); }, false);
}

std::optional<double> OstrelDesk::pressBare() {
    return timedInput([&] { observer_.tap(bareKey); }, true);
}

// Ctrl+Alt must already be held when this is called. The target wraps around: with three windows
// and shown_ at 2, (2 + 1) % 3 gives 0.
std::optional<double> OstrelDesk::timedInput(const std::function<void()>& input, bool bare) {
    const std::size_t target = (shown_ + 1) % leftFrames_.size();
    // Events left from earlier input are discarded first; an old one for the target frame would
    // otherwise end the measurement too soon.
    observer_.drain();
    const BenchClock::time_point start = BenchClock::now();
    input();
    // The bare grabber answers the KeyPress at once; the observer's wait for the frame
    // stands for its own.
    if (bare) {
        if (!grabber_.next(pressed(bareKey))) return std::nullopt;
        grabber_.restack(leftWindows_[target]);
    }
    const auto onTop = observer_.next(configured(leftFrames_[target]));
    if (!onTop) return std::nullopt;
    // Moved on only after success, for ostrel's and the bare presses alike, so each press starts
    // from the window the previous one left in front.
    shown_ = target;
    return micros(*onTop - start);
}

std::optional<std::string> OstrelDesk::quietRound(RoundTimes& times) {
    const auto withControlAlt = [&](std::optional<double> (OstrelDesk::*press)()) {
        std::this_thread::sleep_for(quietTime);
        observer_.holdControlAlt(true);
        const auto micros = (this->*press)();
        observer_.holdControlAlt(false);
        return micros;
    };
    const std::string result = "RESULT #";
    // Counted before the press, so results + 1 can only be reached by a line logged after this
    // point.
    const std::size_t results = ostrel_.loggedCount(result);
    const auto ostrel = withControlAlt(&OstrelDesk::pressOstrel);
    if (!ostrel) return "ostrel's switch did not raise the next left window";
    if (!ostrel_.logged(result, results + 1)) return "ostrel logged no RESULT line for its switch";
    const auto bare = withControlAlt(&OstrelDesk::pressBare);
    if (!bare) return "the bare grabber's restack did not raise the next left window";
    // Written only when both presses succeeded; a failed round leaves the caller's values
    // untouched.
    times = {*ostrel, *bare};
    return std::nullopt;
}

std::optional<std::string> OstrelDesk::wheelRound(double& shortcutMicros, double& wheelMicros) {
    const std::string result = "RESULT #";
    const auto timed = [&](const std::function<void()>& input) -> std::optional<double> {
        std::this_thread::sleep_for(quietTime);
        // Counted after the quiet time, so that late lines from earlier input are not taken for
        // this one's result.
        const std::size_t results = ostrel_.loggedCount(result);
        observer_.holdControlAlt(true);
        const auto micros = timedInput(input, false);
        observer_.holdControlAlt(false);
        if (!micros || !ostrel_.logged(result, results + 1)) return std::nullopt;
        return micros;
    };
    // The left slot is the left half of the screen.
    observer_.moveTo(480, 540);
    const auto shortcut = timed([&] { observer_.tap(leftNext.xKeyCode); });
    if (!shortcut) return "ostrel's shortcut did not switch the left slot with a result";
    // Button 5 is the X convention for one wheel step down.
    const auto wheel = timed([&] { observer_.click(5); });
    if (!wheel) return "ostrel's wheel did not switch the left slot with a result";
    shortcutMicros = *shortcut;
    wheelMicros = *wheel;
    return std::nullopt;
}

bool OstrelDesk::restoreScene() {
    // Old events go first, so the wait below sees the frame event that this restack causes. The
    // focus moves last, and success needs both waits to be met.
    observer_.drain();
    observer_.restack(leftWindows_[shown_]);
    if (!observer_.next(configured(leftFrames_[shown_]))) return false;
    observer_.activate(rightWindow_);
    return withinDeadline([&] { return observer_.activeWindow() == rightWindow_; });
}

}  // namespace pivora

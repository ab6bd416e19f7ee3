// What the running program costs on the desktop: its CPU and wake-ups while idle, its
// resident memory, and the time from a key press to the switched window on top, against a
// bare key grabber measured in the same run.
//
// It needs a desktop with an EWMH window manager. Run it as
//   scripts/xsession run -- build/bench/app_bench
//
// The scene: ostrel started with a fresh configuration whose shortcuts register the focused
// window into the left (Ctrl+Alt+1) or right (Ctrl+Alt+2) slot and switch the left slot
// (Ctrl+Alt+3); three windows of one test client registered left, one window of a second
// client right, which keeps the focus. Each round types Ctrl+Alt+3 for ostrel, then Ctrl+Alt+5
// for the bare grabber, which raises the next left window itself (_NET_RESTACK_WINDOW, EWMH
// source indication 2, detail Above). Both times run from the XTEST key press to the frame's
// ConfigureNotify seen on the bench's own connection.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_x_client.h"
#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "settings/hot_key_table.h"
#include "support/eventually.h"
#include "support/log_lines.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;
using Clock = BenchClock;
using namespace std::chrono_literals;

constexpr auto effectDeadline = benchEffectDeadline;
// Start-up and registration leave work behind (window moves, tray embedding); idle starts after.
constexpr auto settleTime = 2s;
constexpr auto idleWindow = 10s;
// Before each measured press: a switch's verification samples run up to 750 ms after it, and
// neither side is to be charged for the other's leftovers.
constexpr auto quietTime = 1s;

struct Shortcut {
    HotKeyAction action;
    std::uint32_t macKeyCode;  // the saved table's positional code
    xcb_keycode_t xKeyCode;    // the same key for XTEST
    const char* display;
};

constexpr Shortcut registerLeft{HotKeyAction::registerLeft, 18, 10, "⌃⌥1"};
constexpr Shortcut registerRight{HotKeyAction::registerRight, 19, 11, "⌃⌥2"};
constexpr Shortcut leftNext{HotKeyAction::leftNext, 20, 12, "⌃⌥3"};
// Ctrl+Alt+5 for the bare grabber: a second grab of ostrel's own combination gets BadAccess.
constexpr xcb_keycode_t bareKey = 14;

// True once `condition` holds, false when it did not within the deadline; tried every 10 ms.
bool eventually(const std::function<bool()>& condition) { return pivora::eventually(condition, effectDeadline, 10ms); }

// A number field ("VmRSS:", "voluntary_ctxt_switches:") of a /proc status file.
std::optional<long> statusField(const fs::path& file, std::string_view name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name)) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return std::nullopt;
}

// What the process has used so far, over all its threads.
struct Usage {
    double tickSeconds = 0;  // utime + stime of /proc/PID/stat
    double cpuSeconds = 0;   // the scheduler's nanosecond count
    long contextSwitches = 0;
};

std::optional<Usage> usageOf(pid_t pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::ifstream statFile(proc / "stat");
    std::string stat;
    std::getline(statFile, stat);
    // The command name in parentheses may hold spaces; fields 3 onwards follow it.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) ticks += std::strtod(field.c_str(), nullptr);
    }
    clockid_t clock;
    timespec cpu{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0) return std::nullopt;

    Usage usage{ticks / static_cast<double>(::sysconf(_SC_CLK_TCK)), cpu.tv_sec + cpu.tv_nsec / 1e9, 0};
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(proc / "task", error)) {
        usage.contextSwitches += statusField(task.path() / "status", "voluntary_ctxt_switches:").value_or(0) +
                                 statusField(task.path() / "status", "nonvoluntary_ctxt_switches:").value_or(0);
    }
    if (error) return std::nullopt;
    return usage;
}

// A process left alone for the idle window.
struct Idle {
    double tickCpuPercent = 0;  // of one core, from /proc/PID/stat
    // The same from the scheduler's count: one clock tick over the window is already 0.1 %.
    double cpuPercent = 0;
    long wakeups = 0;  // context switches
    long rssKiB = 0;   // at the window's end
    long hwmKiB = 0;
};

std::optional<Idle> watchIdle(pid_t pid) {
    const auto before = usageOf(pid);
    std::this_thread::sleep_for(idleWindow);
    const auto after = usageOf(pid);
    const fs::path status = "/proc/" + std::to_string(pid) + "/status";
    const auto rss = statusField(status, "VmRSS:");
    const auto hwm = statusField(status, "VmHWM:");
    if (!before || !after || !rss || !hwm) return std::nullopt;
    const double percent = 100 / std::chrono::duration<double>(idleWindow).count();
    return Idle{(after->tickSeconds - before->tickSeconds) * percent,
                (after->cpuSeconds - before->cpuSeconds) * percent, after->contextSwitches - before->contextSwitches,
                *rss, *hwm};
}

// The real program with a configuration, state and runtime folder of its own.
class Ostrel {
public:
    Ostrel() = default;
    ~Ostrel() {
        if (program_.pid > 0) {
            ::kill(program_.pid, SIGTERM);
            if (!waitForExit(program_, effectDeadline)) {
                ::kill(program_.pid, SIGKILL);
                ::waitpid(program_.pid, nullptr, 0);
                if (program_.pidfd >= 0) ::close(program_.pidfd);
            }
        }
    }
    Ostrel(const Ostrel&) = delete;
    Ostrel& operator=(const Ostrel&) = delete;

    pid_t pid() const { return program_.pid; }

    // Starts it with these shortcuts and waits for its launch line.
    bool start(const HotKeyTable& shortcuts, std::string& error) {
        const std::vector<std::pair<std::string, fs::path>> folders = {{"XDG_CONFIG_HOME", folder_ / "config"},
                                                                       {"XDG_STATE_HOME", folder_ / "state"},
                                                                       {"XDG_RUNTIME_DIR", folder_ / "runtime"}};
        EnvironmentChanges changes;
        for (const auto& [name, path] : folders) {
            fs::create_directories(path);
            fs::permissions(path, fs::perms::owner_all);
            changes.emplace(name, path.string());
        }
        fs::create_directories(folder_ / "config" / "ostrel");
        std::ofstream(folder_ / "config" / "ostrel" / "defaults.json")
            << nlohmann::json{{"hotkeys", encodeHotKeyTable(shortcuts)}}.dump();

        const fs::path output = folder_ / "ostrel.out";
        const int spawned = spawnProgram(OSTREL_PATH, changes, output, program_);
        if (spawned != 0) {
            error = std::string("cannot start " OSTREL_PATH ": ") + std::strerror(spawned);
            return false;
        }
        if (!logged("LAUNCH PivoraPoC ")) {
            error = "ostrel wrote no launch line; its output is in " + output.string();
            return false;
        }
        return true;
    }

    // Waits until the log holds `count` messages starting with `prefix`.
    bool logged(const std::string& prefix, std::size_t count = 1) const {
        return eventually([&] {
            return startingWith(messagesInFile(folder_ / "state" / "ostrel" / "Ostrel.log"), prefix).size() >= count;
        });
    }

private:
    const TempFolder temp_;
    const fs::path folder_ = temp_.path();
    SpawnedProgram program_;
};

// The registered windows: three left, the last registered in front; one right, focused.
struct Scene {
    std::vector<xcb_window_t> leftWindows;
    std::vector<xcb_window_t> leftFrames;
};

// Opens each window (a new window takes the focus) and registers it by its shortcut; the
// reason when one was not registered.
std::optional<std::string> registerScene(BenchXClient& observer, const Ostrel& ostrel, TestClientProcess& leftApp,
                                         TestClientProcess& rightApp, Scene& scene) {
    const auto openAndRegister = [&](TestClientProcess& app, const std::string& open, const Shortcut& shortcut,
                                     const std::string& registered) -> std::optional<xcb_window_t> {
        const auto window = app.window(open);
        if (!window || !eventually([&] { return observer.activeWindow() == *window; })) return std::nullopt;
        observer.holdControlAlt(true);
        observer.tap(shortcut.xKeyCode);
        observer.holdControlAlt(false);
        if (!ostrel.logged(registered)) return std::nullopt;
        return window;
    };
    for (const char* name : {"one", "two", "three"}) {
        const std::string open = "open " + std::string(name) + " 40 60 400 300 title Left " + name;
        const std::string registered =
            "REGISTER Left [" + std::to_string(scene.leftWindows.size() + 1) + "] via hotkey: ";
        const auto window = openAndRegister(leftApp, open, registerLeft, registered);
        const auto frame = window ? observer.frameOf(*window) : std::nullopt;
        if (!frame) return "no \"" + registered + "\" line for a focused left window";
        scene.leftWindows.push_back(*window);
        scene.leftFrames.push_back(*frame);
    }
    const std::string registered = "REGISTER Right [1] via hotkey: ";
    if (!openAndRegister(rightApp, "open four 1000 60 400 300 title Right four", registerRight, registered)) {
        return "no \"" + registered + "\" line for the focused right window";
    }
    return std::nullopt;
}

void appAgainstBareGrabber(benchmark::State& state) {
    BenchXClient observer;
    BenchXClient grabber;
    if (!observer.ok() || !grabber.ok()) {
        state.SkipWithError("no X display: run under scripts/xsession run --");
        return;
    }
    if (!observer.hasXTest()) {
        state.SkipWithError("the X server has no XTEST extension");
        return;
    }
    if (!grabber.grabControlAlt(bareKey)) {
        state.SkipWithError("another client holds Ctrl+Alt+5");
        return;
    }
    observer.watchFrames();

    const std::uint32_t controlOption = HotKeyModifier::control | HotKeyModifier::option;
    HotKeyTable shortcuts;
    for (const Shortcut& shortcut : {registerLeft, registerRight, leftNext}) {
        shortcuts.emplace(shortcut.action, HotKeySpec{shortcut.macKeyCode, controlOption, shortcut.display});
    }
    Ostrel ostrel;
    std::string error;
    if (!ostrel.start(shortcuts, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TestClientProcess leftApp;
    TestClientProcess rightApp;
    if (leftApp.pid() == 0 || rightApp.pid() == 0) {
        state.SkipWithError("pivora_test_client did not start");
        return;
    }
    Scene scene;
    if (const auto failure = registerScene(observer, ostrel, leftApp, rightApp, scene)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    std::this_thread::sleep_for(settleTime);
    const auto idle = watchIdle(ostrel.pid());
    if (!idle) {
        state.SkipWithError("cannot read ostrel's /proc entries");
        return;
    }

    // One measured press after a quiet second: from the key's XTEST press to the frame's
    // ConfigureNotify. `respond` runs right after the press, for the grabber that answers
    // in this thread.
    const auto timedPress = [&](xcb_keycode_t key, xcb_window_t frame,
                                const std::function<bool()>& respond) -> std::optional<double> {
        std::this_thread::sleep_for(quietTime);
        observer.drain();
        observer.holdControlAlt(true);
        const Clock::time_point start = Clock::now();
        observer.tap(key);
        const bool responded = respond();
        const auto onTop = observer.next(configured(frame));
        observer.holdControlAlt(false);
        if (!responded || !onTop) return std::nullopt;
        return micros(*onTop - start);
    };

    const std::size_t count = scene.leftWindows.size();
    std::size_t shown = count - 1;
    std::size_t switches = 0;
    std::vector<double> ostrelTimes, bareTimes, ratios;
    for (auto _ : state) {
        std::size_t target = (shown + 1) % count;
        const auto ostrelMicros = timedPress(leftNext.xKeyCode, scene.leftFrames[target], [] { return true; });
        if (!ostrelMicros) {
            state.SkipWithError("ostrel's switch did not raise the next left window");
            return;
        }
        if (!ostrel.logged("RESULT #", ++switches)) {
            state.SkipWithError("ostrel logged no RESULT line for its switch");
            return;
        }
        shown = target;

        // The bare grabber answers the KeyPress at once; the observer's wait for the frame
        // stands for its own.
        target = (shown + 1) % count;
        const auto bareMicros = timedPress(bareKey, scene.leftFrames[target], [&] {
            if (!grabber.next(pressed(bareKey))) return false;
            grabber.restack(scene.leftWindows[target]);
            return true;
        });
        if (!bareMicros) {
            state.SkipWithError("the bare grabber's restack did not raise the next left window");
            return;
        }
        shown = target;

        ostrelTimes.push_back(*ostrelMicros);
        bareTimes.push_back(*bareMicros);
        ratios.push_back(*ostrelMicros / *bareMicros);
        state.SetIterationTime(*ostrelMicros / 1e6);
    }
    state.counters["idle_cpu_pct"] = idle->tickCpuPercent;
    state.counters["idle_cpu_pct_ns"] = idle->cpuPercent;
    state.counters["idle_wakeups"] = static_cast<double>(idle->wakeups);
    state.counters["rss_kib"] = static_cast<double>(idle->rssKiB);
    state.counters["hwm_kib"] = static_cast<double>(idle->hwmKiB);
    state.counters["ostrel_us"] = median(ostrelTimes);
    state.counters["bare_us"] = median(bareTimes);
    state.counters["ratio"] = median(ratios);
}

BENCHMARK(appAgainstBareGrabber)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

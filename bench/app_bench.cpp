// What the running program costs on the desktop: its CPU and wake-ups while idle, its
// resident memory, and the time from a key press to the switched window on top, against a
// bare key grabber measured in the same run, the same way.
//
// It needs a desktop with an EWMH window manager. Run it as
//   scripts/xsession run -- build/bench/app_bench
//
// The scene is OstrelDesk's. Two ways of pressing, each with ostrel started afresh:
// - quiet: each round types Ctrl+Alt+3 for ostrel after a quiet second, waits for the
//   switch's result, then Ctrl+Alt+5 for the bare grabber after another quiet second;
// - cycling: a user holds Ctrl+Alt and taps the key four times a second through the stack,
//   so each press comes while the previous switch is still being verified; a burst for
//   ostrel, a quiet second, then a burst for the bare grabber at the same pace. The first
//   press of a burst comes from quiet and is left out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_x_client.h"
#include "ostrel_desk.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;
using Clock = BenchClock;
using namespace std::chrono_literals;

// Start-up and registration leave work behind (window moves, tray embedding); idle starts after.
constexpr auto settleTime = 2s;
constexpr auto idleWindow = 10s;
// Between the bursts: the last switch's verification samples run up to 750 ms after it.
constexpr auto quietTime = 1s;
// A user cycling through a stack: four presses a second.
constexpr auto cyclingInterval = 250ms;
constexpr std::size_t burstPresses = 9;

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

// Starts the desk and lets it settle; the reason when it could not start.
std::optional<std::string> startSettled(OstrelDesk& desk) {
    auto failure = desk.start();
    if (!failure) std::this_thread::sleep_for(settleTime);
    return failure;
}

void appAgainstBareGrabber(benchmark::State& state) {
    OstrelDesk desk;
    if (const auto failure = startSettled(desk)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    const auto idle = watchIdle(desk.ostrelPid());
    if (!idle) {
        state.SkipWithError("cannot read ostrel's /proc entries");
        return;
    }

    std::vector<double> ostrelTimes, bareTimes, ratios;
    for (auto _ : state) {
        RoundTimes times;
        if (const auto failure = desk.quietRound(times)) {
            state.SkipWithError(failure->c_str());
            return;
        }
        ostrelTimes.push_back(times.ostrel);
        bareTimes.push_back(times.bare);
        ratios.push_back(times.ostrel / times.bare);
        state.SetIterationTime(times.ostrel / 1e6);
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

// A burst of presses at the cycling pace, Ctrl+Alt held throughout: the times of all but the
// first, or nothing when one press showed no window.
std::optional<std::vector<double>> cycle(OstrelDesk& desk, std::optional<double> (OstrelDesk::*press)()) {
    std::vector<double> times;
    desk.holdControlAlt(true);
    const Clock::time_point start = Clock::now();
    for (std::size_t count = 0; count < burstPresses; ++count) {
        std::this_thread::sleep_until(start + count * cyclingInterval);
        const auto micros = (desk.*press)();
        if (!micros) break;
        if (count > 0) times.push_back(*micros);
    }
    desk.holdControlAlt(false);
    if (times.size() + 1 != burstPresses) return std::nullopt;
    return times;
}

void cyclingAgainstBareGrabber(benchmark::State& state) {
    OstrelDesk desk;
    if (const auto failure = startSettled(desk)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    std::vector<double> ostrelTimes, bareTimes, ratios;
    for (auto _ : state) {
        std::this_thread::sleep_for(quietTime);
        const auto ostrelBurst = cycle(desk, &OstrelDesk::pressOstrel);
        if (!ostrelBurst) {
            state.SkipWithError("a cycling press of ostrel did not raise the next left window");
            return;
        }
        std::this_thread::sleep_for(quietTime);
        const auto bareBurst = cycle(desk, &OstrelDesk::pressBare);
        if (!bareBurst) {
            state.SkipWithError("a cycling press of the bare grabber did not raise the next left window");
            return;
        }
        for (std::size_t press = 0; press < ostrelBurst->size(); ++press) {
            ostrelTimes.push_back((*ostrelBurst)[press]);
            bareTimes.push_back((*bareBurst)[press]);
            ratios.push_back((*ostrelBurst)[press] / (*bareBurst)[press]);
        }
        state.SetIterationTime(median(*ostrelBurst) / 1e6);
    }
    state.counters["cycling_ostrel_us"] = median(ostrelTimes);
    state.counters["cycling_bare_us"] = median(bareTimes);
    state.counters["cycling_ratio"] = median(ratios);
}

BENCHMARK(appAgainstBareGrabber)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(cyclingAgainstBareGrabber)->Iterations(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

// The open-window scanner's scan of 200 client windows on the virtual desktop, against
// `wmctrl -lpG` listing the same windows in the same run: a window manager's command-line
// client reading the client list, each window's desktop, pid and geometry.
//
// Counters: scan_us and wmctrl_us, the medians of one scan and of one wmctrl run (start to
// its output read); scan_ratio = scan_us / wmctrl_us.
//
// Run under scripts/xsession run -- with wmctrl installed (scripts/deps).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_x_client.h"
#include "desktop/x11/x11_desktop.h"
#include "input/open_window_scanner.h"
#include "log/log_redactor.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

constexpr std::size_t windowCount = 200;
constexpr std::size_t windowsPerClient = 20;

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One wmctrl run: the lines it listed, or -1 when it could not run.
long wmctrlLines() {
    FILE* pipe = ::popen("wmctrl -lpG 2>/dev/null", "r");
    if (pipe == nullptr) return -1;
    long lines = 0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) ++lines;
    return ::pclose(pipe) == 0 ? lines : -1;
}

void scanAgainstWmctrl(benchmark::State& state) {
    const TempFolder folder;
    std::string error;
    const std::unique_ptr<Desktop> desktop = connectX11Desktop({"", folder.path()}, error);
    if (!desktop) {
        state.SkipWithError(("no X display: run under scripts/xsession run -- (" + error + ")").c_str());
        return;
    }
    if (wmctrlLines() < 0) {
        state.SkipWithError("wmctrl is not installed (scripts/deps installs it)");
        return;
    }
    std::vector<std::unique_ptr<TestClientProcess>> clients;
    for (std::size_t i = 0; i < windowCount; ++i) {
        if (i % windowsPerClient == 0) {
            clients.push_back(std::make_unique<TestClientProcess>());
            if (clients.back()->pid() == 0) {
                state.SkipWithError("pivora_test_client did not start");
                return;
            }
        }
        // Spread over the screen, so that most stand apart and some share a frame.
        const std::string at = " " + std::to_string(40 + (i % 10) * 90) + " " + std::to_string(40 + (i / 10) % 10 * 60);
        if (!clients.back()->window("open w" + std::to_string(i) + at + " 300 200 title Window " + std::to_string(i))) {
            state.SkipWithError("the test client opened no window");
            return;
        }
    }

    LogRedactor redactor;
    const OpenWindowScanner scanner(desktop->accessibility(), desktop->windowList(), desktop->processes(), redactor,
                                    [] { return std::unordered_set<std::int64_t>{}; });
    std::vector<double> scans, runs;
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<std::string> diagnostics;
        Clock::time_point start = Clock::now();
        rows = scanner.scan({}, {}, diagnostics).size();
        scans.push_back(microsecondsSince(start));
        start = Clock::now();
        const long listed = wmctrlLines();
        runs.push_back(microsecondsSince(start));
        state.SetIterationTime(scans.back() / 1e6);
        if (listed < long(windowCount)) {
            state.SkipWithError("wmctrl listed fewer windows than were opened");
            return;
        }
    }
    if (rows < windowCount) {
        state.SkipWithError(("the scan listed " + std::to_string(rows) + " rows").c_str());
        return;
    }
    state.counters["scan_us"] = median(scans);
    state.counters["wmctrl_us"] = median(runs);
    state.counters["scan_ratio"] = median(scans) / median(runs);
}

BENCHMARK(scanAgainstWmctrl)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

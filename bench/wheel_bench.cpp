// A wheel step to the switched window on top of the X server's stacking order, against the
// shortcut's switch of the same slot measured in the same run, the same way.
//
// It needs a desktop with an EWMH window manager. Run it as
//   scripts/xsession run -- build/bench/wheel_bench
//
// The scene is OstrelDesk's, whose wheel trigger is Ctrl: each round holds Ctrl+Alt, types
// Ctrl+Alt+3 after a quiet second and waits for the switch's result, then, after another
// quiet second, turns the wheel one step down over the left slot and waits again. Both are
// timed from the XTEST input to the next left window's frame on top.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench_x_client.h"
#include "ostrel_desk.h"

namespace pivora {
namespace {

void wheelAgainstShortcut(benchmark::State& state) {
    OstrelDesk desk;
    if (const auto error = desk.start()) {
        state.SkipWithError(error->c_str());
        return;
    }
    std::vector<double> wheels, shortcuts, ratios;
    for (auto _ : state) {
        double shortcut = 0, wheel = 0;
        if (const auto error = desk.wheelRound(shortcut, wheel)) {
            state.SkipWithError(error->c_str());
            return;
        }
        shortcuts.push_back(shortcut);
        wheels.push_back(wheel);
        ratios.push_back(wheel / shortcut);
        state.SetIterationTime(wheel / 1e6);
    }
    state.counters["wheel_us"] = median(wheels);
    state.counters["shortcut_us"] = median(shortcuts);
    state.counters["wheel_ratio"] = median(ratios);
}

BENCHMARK(wheelAgainstShortcut)->Iterations(15)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

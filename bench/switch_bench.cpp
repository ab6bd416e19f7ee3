// How long a switch takes to put its target on top of the X server's stacking order,
// against the bare minimum measured in the same run: the bench's own _NET_RESTACK_WINDOW
// (EWMH source indication 2, detail Above) and the same event, the target frame's
// ConfigureNotify, seen on a connection of the bench's own.
//
// It needs a desktop with an EWMH window manager. Run it as
//   scripts/xsession run -- build/bench/switch_bench
//
// The scene: three windows of one test client registered to the left slot of a leftRight
// layout, one window of a second client to the right slot, which holds the focus. Each
// round switches the left slot once (raised without activating) and raises the next left
// window once itself. Counters: the medians of both times and of their ratio, and how long
// the worker was held by the switch (its verification samples run later, as delayed blocks).
// Two ways of asking: as a shortcut's press or a wheel step does, telling the desktop first
// that a decision is coming (`ratio`), and without warning, as a menu's show does
// (`unwarned_` counters). A third scene has left windows whose minimum width is above the
// slot's, so each switch re-places a target that cannot fit (`min_size_` counters); a
// fourth, windows sized in a terminal's cells that the slot holds no whole number of
// (`cells_`); a fifth, windows maximised before they were registered (`maximised_`); a sixth,
// windows that draw their own frame with a shadow margin inside them (`own_frame_`); a seventh,
// a middle left window whose maximum size leaves the slot's centre uncovered, so the switch
// after it must find it in front by its own frame (`smaller_`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_x_client.h"
#include "desktop/x11/x11_desktop.h"
#include "log/log_redactor.h"
#include "support/slot_engine_rig.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

using Clock = BenchClock;

constexpr auto effectDeadline = benchEffectDeadline;
constexpr auto quietPeriod = std::chrono::milliseconds(30);

// Lets the server and the window manager finish what the previous raise set off, then
// forgets its events: each measurement starts from a quiet desktop, so neither side is
// charged for the other's leftovers.
void settle(BenchXClient& observer) {
    std::this_thread::sleep_for(quietPeriod);
    observer.roundTrip();
    observer.drain();
}

// The program's slot engine on the desktop, with the scene registered.
struct Scene {
    // `leftOptions` go to the test client's open command of each left window, `middleOptions`
    // also to the second's.
    bool build(const std::string& leftOptions, const std::string& middleOptions, std::string& error) {
        desktop = connectX11Desktop({"", folder}, error);
        if (!desktop) return false;
        if (left.pid() == 0 || right.pid() == 0) {
            error = "pivora_test_client did not start";
            return false;
        }
        rig = std::make_unique<SlotEngineRig>(*desktop, redactor, folder / "switch_bench.log",
                                              [](std::function<void()>) {});
        if (!rig->frames.has(rig->left) || !rig->frames.has(rig->right)) {
            error = "no display";
            return false;
        }

        for (const std::string name : {"one", "two", "three"}) {
            const std::string options = leftOptions + (name == "two" ? middleOptions : "");
            const auto window = left.window("open " + name + " 40 60 400 300" + options + " title Left " + name);
            if (!window) {
                error = "the test client opened no window";
                return false;
            }
            leftWindows.push_back(Element::forWindow(left.pid(), *window));
        }
        const auto working = right.window("open four 1000 60 400 300 title Right four");
        if (!working) {
            error = "the test client opened no window";
            return false;
        }
        const Element workingWindow = Element::forWindow(right.pid(), *working);
        rig->onWorker([&] {
            for (const Element& window : leftWindows) {
                rig->manager->registrar().registerWindow(window, window.pid, "Left app", rig->left, rig->frames,
                                                         "bench", {std::nullopt, ""});
            }
            rig->manager->registrar().registerWindow(workingWindow, workingWindow.pid, "Right app", rig->right,
                                                     rig->frames, "bench", {std::nullopt, ""});
        });
        if (desktop->accessibility().setAttribute(workingWindow, Attribute::focused, true) != AXError::success) {
            error = "the right window did not take the focus";
            return false;
        }
        shown = leftWindows.size() - 1;  // the last registered one is in front
        return true;
    }

    ~Scene() {
        rig.reset();
        desktop.reset();
    }

    // Waits until the switch's verification has written its result, so that its samples
    // do not run during the next measurement.
    void awaitResult(std::int64_t gen) {
        const std::string prefix = "RESULT #" + std::to_string(gen) + ": ";
        const auto deadline = Clock::now() + effectDeadline;
        while (Clock::now() < deadline) {
            for (const std::string& line : rig->log->recent()) {
                if (line.find(prefix) != std::string::npos) return;
            }
            // Polled gently, so the samples being waited for get the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const TempFolder temp;
    const std::filesystem::path folder = temp.path();
    std::unique_ptr<Desktop> desktop;
    TestClientProcess left;
    TestClientProcess right;
    LogRedactor redactor;
    std::unique_ptr<SlotEngineRig> rig;
    std::vector<Element> leftWindows;
    std::size_t shown = 0;  // which left window is in front
};

void measureAgainstBareRaise(benchmark::State& state, bool warned, const std::string& leftOptions,
                             const std::string& prefix, const std::string& middleOptions = "") {
    BenchXClient observer;
    observer.watchFrames();
    if (!observer.ok()) {
        state.SkipWithError("no X display: run under scripts/xsession run --");
        return;
    }
    std::string error;
    Scene scene;
    if (!scene.build(leftOptions, middleOptions, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<xcb_window_t> frames;
    for (const Element& window : scene.leftWindows) {
        const auto frame = observer.frameOf(window.window);
        if (!frame) {
            state.SkipWithError("a left window has no frame");
            return;
        }
        frames.push_back(*frame);
    }
    const auto frontPID = scene.desktop->processes().frontmostApplication();

    std::vector<double> engine, bare, ratios, held;
    for (auto _ : state) {
        // The switch: from the call to the target's restack.
        std::size_t target = (scene.shown + 1) % frames.size();
        settle(observer);
        std::promise<std::int64_t> switched;
        const Clock::time_point start = Clock::now();
        Clock::time_point released;
        SlotEngineRig& rig = *scene.rig;
        const DecisionSync ahead = warned ? scene.desktop->anticipateDecision() : DecisionSync{};
        rig.worker->async([&] {
            const Decision decision = scene.desktop->beginDecision(ahead);
            rig.manager->switcher().cycle(rig.left, rig.frames, frontPID, true);
            rig.manager->restoreBridge().settleUnknownCurrent();
            released = Clock::now();
            switched.set_value(rig.manager->model().generation());
        });
        const auto switchedOnTop = observer.next(configured(frames[target]));
        const std::int64_t gen = switched.get_future().get();
        if (!switchedOnTop) {
            state.SkipWithError("the switch did not restack its target");
            return;
        }
        scene.shown = target;
        scene.awaitResult(gen);

        // The bare raise of the next window.
        target = (scene.shown + 1) % frames.size();
        settle(observer);
        const Clock::time_point bareStart = Clock::now();
        observer.restack(scene.leftWindows[target].window);
        const auto bareOnTop = observer.next(configured(frames[target]));
        if (!bareOnTop) {
            state.SkipWithError("the bare restack did not arrive");
            return;
        }
        scene.shown = target;

        const double engineMicros = micros(*switchedOnTop - start);
        const double bareMicros = micros(*bareOnTop - bareStart);
        engine.push_back(engineMicros);
        bare.push_back(bareMicros);
        ratios.push_back(engineMicros / bareMicros);
        held.push_back(micros(released - start));
        state.SetIterationTime(engineMicros / 1e6);
    }
    state.counters[prefix + "switch_us"] = median(engine);
    state.counters[prefix + "bare_raise_us"] = median(bare);
    state.counters[prefix + "ratio"] = median(ratios);
    state.counters[prefix + "worker_held_us"] = median(held);
}

void switchAgainstBareRaise(benchmark::State& state) { measureAgainstBareRaise(state, true, "", ""); }
void unwarnedSwitchAgainstBareRaise(benchmark::State& state) { measureAgainstBareRaise(state, false, "", "unwarned_"); }
// Wider than the left slot of the bench's 1920-wide screen.
void tooWideSwitchAgainstBareRaise(benchmark::State& state) {
    measureAgainstBareRaise(state, true, " min 1200x200", "min_size_");
}

void sizeStepsSwitchAgainstBareRaise(benchmark::State& state) {
    measureAgainstBareRaise(state, true, " base 4x4 inc 7x17", "cells_");
}
void maximisedSwitchAgainstBareRaise(benchmark::State& state) {
    measureAgainstBareRaise(state, true, " maximised", "maximised_");
}
// As GTK's header-bar windows are under a compositing window manager.
void ownFrameSwitchAgainstBareRaise(benchmark::State& state) {
    measureAgainstBareRaise(state, true, " shadow 23,23,15,31", "own_frame_");
}
void smallerSwitchAgainstBareRaise(benchmark::State& state) {
    measureAgainstBareRaise(state, true, "", "smaller_", " max 600x400");
}

BENCHMARK(switchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(unwarnedSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(tooWideSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(sizeStepsSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(maximisedSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ownFrameSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(smallerSwitchAgainstBareRaise)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

// How long the launch restore takes to register the saved windows again, against reading
// the same windows' facts once, measured in the same run: one live restore environment (the
// window-server list, trust, the active displays) and each saved window's application
// windows with their frames, the least any proof reads.
//
// The restore is the program's own road (RegistrationPersistence::restoreAtLaunch on a fresh
// road each round, into an empty slot engine), timed from the call to the snapshot it
// publishes after its last registration. The saved document names every window of the
// scene; the windows of one process lie on one frame in one slot, Left and Right in turn,
// as a session of registrations leaves them.
//
// The save after it, timed through the same road (RegistrationPersistence::saveBeforeQuit,
// which runs one save on the worker and waits for it), with 10 and 100 registrations in one
// run: their ratio tells whether the save grows linearly (100/10 near 10), and the save
// against reading each window's facts once tells what it costs per window.
//
// Two desktops: the simulated one with 50, 100 and 200 windows of ten per process, where
// the ratio is to stay flat as the count grows (each read of an application's windows walks
// the desktop's whole window list, so both sides grow alike); and the virtual X desktop with
// 50 windows of five test clients. Run it as
//   scripts/xsession run -- build/bench/restore_bench
// (without a display the simulated runs still run, the X one is skipped).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench_x_client.h"
#include "desktop/linux/json_file_defaults.h"
#include "desktop/sim/sim_desktop.h"
#include "desktop/x11/x11_desktop.h"
#include "log/log_redactor.h"
#include "persistence/registration_store.h"
#include "persistence/restore_environment.h"
#include "persistence/saved_registrations.h"
#include "persistence/saved_registrations_json.h"
#include "restore/registration_persistence.h"
#include "support/slot_engine_rig.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

using Clock = BenchClock;

constexpr int windowsPerProcess = 10;

// A window of the scene.
struct SceneWindow {
    std::int32_t pid = 0;
    std::uint32_t number = 0;
};

// The time of the first snapshot the slot engine publishes after arm().
class PublishWatch {
public:
    void arm() {
        std::lock_guard lock(mutex_);
        published_ = {};
        armed_ = true;
    }
    void published() {
        std::lock_guard lock(mutex_);
        if (!armed_) return;
        armed_ = false;
        published_.set_value(Clock::now());
    }
    std::optional<Clock::time_point> await() {
        std::future<Clock::time_point> published;
        {
            std::lock_guard lock(mutex_);
            published = published_.get_future();
        }
        if (published.wait_for(benchEffectDeadline) != std::future_status::ready) return std::nullopt;
        return published.get();
    }

private:
    std::mutex mutex_;
    bool armed_ = false;
    std::promise<Clock::time_point> published_;
};

// The slot engine on a desktop whose windows an earlier run registered, with the saved
// document in its defaults.
class RestoreScene {
public:
    RestoreScene(Desktop& desktop, const std::filesystem::path& folder)
        : desktop_(desktop),
          rig_(desktop, redactor_, folder / "restore_bench.log", [this](std::function<void()>) { watch_.published(); }),
          defaults_(folder / "defaults.json", *rig_.log) {}

    ~RestoreScene() {
        rig_.onWorker([] {});
    }

    const SlotEngineRig& rig() const { return rig_; }

    // Saves the document that names `windows` as the registrations of an earlier run, the
    // processes' facts read from the desktop as the restore reads them.
    bool save(const std::vector<SceneWindow>& windows, std::string& error) {
        if (!rig_.frames.has(rig_.left) || !rig_.frames.has(rig_.right)) {
            error = "no display";
            return false;
        }
        const RestoreEnvironment env = environment();
        SavedRegistrations saved;
        saved.slots = {{rig_.left.display, rig_.left.slot, 0, {}}, {rig_.right.display, rig_.right.slot, 0, {}}};
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const std::optional<RestoreEnvironment::App> app = env.app(windows[i].pid);
            if (!app || !app->bundleID || !(app->launchTime || app->sysctlStart)) {
                error = "no application facts for pid " + std::to_string(windows[i].pid);
                return false;
            }
            SavedWindow window{*app->bundleID, windows[i].pid, app->launchTime.value_or(app->sysctlStart.value_or(0)),
                               windows[i].number};
            if (!app->launchTime) window.startTimeSource = "sysctl";
            saved.slots[(i / windowsPerProcess) % 2].windows.push_back(window);
        }
        for (SavedSlot& slot : saved.slots) slot.current = static_cast<int>(slot.windows.size()) - 1;
        const std::optional<std::string> text = encodeSavedRegistrations(saved);
        if (!text || !defaults_.setString(RegistrationStore::key, *text)) {
            error = "the saved document could not be stored";
            return false;
        }
        saved_ = windows;
        return true;
    }

    // One launch restore on a fresh road: the time to the last registration; nothing, with
    // the reason, when it did not register every saved window.
    std::optional<Clock::duration> restore(std::string& error) {
        const auto road = RegistrationPersistence::create({{.worker = *rig_.worker,
                                                            .desktop = desktop_,
                                                            .displays = rig_.registry,
                                                            .log = *rig_.log,
                                                            .redactor = redactor_,
                                                            .postToMain = [](std::function<void()>) {}},
                                                           defaults_,
                                                           true},
                                                          rig_.manager);
        watch_.arm();
        const Clock::time_point start = Clock::now();
        road->restoreAtLaunch();
        const std::optional<Clock::time_point> published = watch_.await();
        // The rest of the launch block (diagnostics, the save) runs before the count.
        const std::size_t registered = rig_.onWorker([&] {
            std::size_t count = 0;
            for (const LiveSlot& slot : rig_.manager->restoreBridge().liveSlots()) count += slot.items.size();
            return count;
        });
        if (!published || registered != saved_.size()) {
            error = std::to_string(registered) + " of " + std::to_string(saved_.size()) + " windows restored";
            return std::nullopt;
        }
        road_ = road;
        return *published - start;
    }

    // One save of the registrations the last restore made, through its road.
    Clock::duration saveOnce() {
        const Clock::time_point start = Clock::now();
        road_->saveBeforeQuit(benchEffectDeadline);
        return Clock::now() - start;
    }

    // The baseline: the same facts read once, on the worker as the restore reads them (as
    // the save reads them: in one decision, with `oneDecision`).
    Clock::duration readFacts(bool oneDecision = false) {
        const Clock::time_point start = Clock::now();
        const std::size_t read = rig_.onWorker([&] {
            const Decision decision = oneDecision ? desktop_.beginDecision() : Decision();
            const RestoreEnvironment env = environment();
            std::size_t windows = 0;
            for (const SceneWindow& window : saved_) windows += env.axWindows(window.pid).size();
            return windows;
        });
        benchmark::DoNotOptimize(read);
        return Clock::now() - start;
    }

    // Back to an empty slot engine for the next restore.
    void clear() {
        rig_.onWorker([&] { rig_.manager->model().clearAll(); });
    }

private:
    RestoreEnvironment environment() {
        return RestoreEnvironment::live(desktop_.accessibility(), desktop_.windowList(), desktop_.processes(),
                                        rig_.registry, redactor_);
    }

    Desktop& desktop_;
    LogRedactor redactor_;
    PublishWatch watch_;
    SlotEngineRig rig_;
    JsonFileDefaults defaults_;
    std::vector<SceneWindow> saved_;
    std::shared_ptr<RegistrationPersistence> road_;
};

// Rounds of restore and baseline; counters: the median ratio, and the windows restored.
void measure(benchmark::State& state, RestoreScene& scene, std::size_t windows) {
    std::vector<double> ratios;
    for (auto _ : state) {
        std::string error;
        const Clock::duration baseline = scene.readFacts();
        const std::optional<Clock::duration> restored = scene.restore(error);
        if (!restored) {
            state.SkipWithError(error.c_str());
            return;
        }
        ratios.push_back(micros(*restored) / micros(baseline));
        state.SetIterationTime(micros(*restored) / 1e6);
        scene.clear();
    }
    state.counters["ratio"] = median(ratios);
    state.counters["windows"] = static_cast<double>(windows);
}

// A simulated desktop with one display.
void addDisplay(SimDesktop& desktop) {
    DisplayFacts display;
    display.monitorName = "Sim";
    display.number = 1;
    display.frame = display.workArea = {0, 0, 1920, 1080};
    display.pixelSize = {1920, 1080};
    display.primary = true;
    desktop.setDisplays({display});
}

// `windows` windows of ten per process on the simulated desktop, saved for the scene.
bool addSimulatedWindows(SimDesktop& desktop, RestoreScene& scene, std::size_t windows, std::string& error) {
    std::vector<SceneWindow> sceneWindows;
    for (std::size_t i = 0; i < windows; ++i) {
        const auto process = static_cast<std::int32_t>(i / windowsPerProcess);
        const std::int32_t pid = 1000 + process;
        if (i % windowsPerProcess == 0) {
            const double start = 1'700'000'000.0 + process;
            desktop.addProcess({.pid = pid,
                                .startTime = start,
                                .name = "App " + std::to_string(process),
                                .bundleIdentifier = "org.example.app" + std::to_string(process),
                                .launchDate = start});
        }
        const SlotKey& slot = process % 2 == 0 ? scene.rig().left : scene.rig().right;
        const Rect frame = scene.rig().frames[slot];
        sceneWindows.push_back({pid, desktop.addWindow(pid, {.title = "Window " + std::to_string(i), .frame = frame})});
    }
    return scene.save(sceneWindows, error);
}

// Rounds of a save in each scene and the baseline of the larger; the iteration time is the
// larger save's.
void measureGrowth(benchmark::State& state, RestoreScene& few, RestoreScene& many) {
    std::vector<double> fewSaves, manySaves, perWindow;
    for (auto _ : state) {
        const double fewSave = micros(few.saveOnce());
        const double manySave = micros(many.saveOnce());
        const double facts = micros(many.readFacts(true));
        fewSaves.push_back(fewSave);
        manySaves.push_back(manySave);
        perWindow.push_back(manySave / facts);
        state.SetIterationTime(manySave / 1e6);
    }
    state.counters["growth"] = median(manySaves) / median(fewSaves);
    state.counters["perWindow"] = median(perWindow);
    state.counters["save10_ms"] = median(fewSaves) / 1e3;
    state.counters["save100_ms"] = median(manySaves) / 1e3;
}

void restoreSimulated(benchmark::State& state) {
    const auto windows = static_cast<std::size_t>(state.range(0));
    const TempFolder folder;
    SimDesktop desktop;
    addDisplay(desktop);
    RestoreScene scene(desktop, folder.path());
    std::string error;
    if (!addSimulatedWindows(desktop, scene, windows, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    measure(state, scene, windows);
}

BENCHMARK(restoreSimulated)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Saves with 10 and 100 registrations, in turn: counters "growth" (the 100 save over the 10
// save, medians; linear is 10) and "perWindow" (the 100 save over reading those windows'
// facts once).
void saveGrowthSimulated(benchmark::State& state) {
    const TempFolder few, many;
    SimDesktop fewDesktop, manyDesktop;
    addDisplay(fewDesktop);
    addDisplay(manyDesktop);
    RestoreScene fewScene(fewDesktop, few.path()), manyScene(manyDesktop, many.path());
    std::string error;
    if (!addSimulatedWindows(fewDesktop, fewScene, 10, error) ||
        !addSimulatedWindows(manyDesktop, manyScene, 100, error) || !fewScene.restore(error) ||
        !manyScene.restore(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    measureGrowth(state, fewScene, manyScene);
}

BENCHMARK(saveGrowthSimulated)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// `windows` windows of ten per new test client, saved for the scene.
bool addClientWindows(std::vector<std::unique_ptr<TestClientProcess>>& clients, RestoreScene& scene,
                      std::size_t windows, std::string& error) {
    std::vector<SceneWindow> sceneWindows;
    for (std::size_t i = 0; i < windows; ++i) {
        if (i % windowsPerProcess == 0) {
            clients.push_back(std::make_unique<TestClientProcess>());
            if (clients.back()->pid() == 0) {
                error = "pivora_test_client did not start";
                return false;
            }
        }
        TestClientProcess& client = *clients.back();
        const char* at = clients.size() % 2 == 1 ? " 40 60" : " 1000 60";
        const auto number =
            client.window("open w" + std::to_string(i) + at + " 400 300 title Window " + std::to_string(i));
        if (!number) {
            error = "the test client opened no window";
            return false;
        }
        sceneWindows.push_back({client.pid(), *number});
    }
    return scene.save(sceneWindows, error);
}

void restoreOnXDesktop(benchmark::State& state) {
    constexpr std::size_t windows = 50;
    const TempFolder folder;
    std::string error;
    const std::unique_ptr<Desktop> desktop = connectX11Desktop({"", folder.path()}, error);
    if (!desktop) {
        state.SkipWithError(("no X display: run under scripts/xsession run -- (" + error + ")").c_str());
        return;
    }
    RestoreScene scene(*desktop, folder.path());
    std::vector<std::unique_ptr<TestClientProcess>> clients;
    if (!addClientWindows(clients, scene, windows, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    measure(state, scene, windows);
}

BENCHMARK(restoreOnXDesktop)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void saveGrowthOnXDesktop(benchmark::State& state) {
    const TempFolder few, many;
    std::string error;
    const std::unique_ptr<Desktop> desktop = connectX11Desktop({"", few.path()}, error);
    if (!desktop) {
        state.SkipWithError(("no X display: run under scripts/xsession run -- (" + error + ")").c_str());
        return;
    }
    RestoreScene fewScene(*desktop, few.path()), manyScene(*desktop, many.path());
    std::vector<std::unique_ptr<TestClientProcess>> clients;
    if (!addClientWindows(clients, fewScene, 10, error) || !addClientWindows(clients, manyScene, 100, error) ||
        !fewScene.restore(error) || !manyScene.restore(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    measureGrowth(state, fewScene, manyScene);
}

BENCHMARK(saveGrowthOnXDesktop)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pivora

BENCHMARK_MAIN();

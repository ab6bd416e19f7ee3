// The slot engine's surroundings on the simulated desktop: a worker on the sim's virtual
// clock, a log file of its own whose lines the test reads back, and a main queue the test
// drains. What the engine is made of under test is the subclass's choice; the helpers
// reach its model.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "display/layout_preset.h"
#include "display/monitor_info.h"
#include "engine/slot_model.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "support/log_lines.h"
#include "support/manual_main_queue.h"
#include "support/on_worker.h"
#include "support/temp_folder.h"
#include "worker/ax_thread.h"

namespace pivora {

class SimEngineFixture : public ::testing::Test {
protected:
    // The default registry: one placeholder main display with leftRight, so the slots
    // are named "Left" and "Right".
    const SlotKey left{"main", SlotID{0}};
    const SlotKey right{"main", SlotID{1}};

    SimEngineFixture()
        : log(logFolder.path() / "engine.log", Log::defaultMaxFileBytes, Log::defaultRotatedFiles, redactor, false) {
        worker.start();
    }

    // The model of the engine under test; use it on the worker.
    virtual SlotModel& model() = 0;

    // What the engine posts to the main thread goes to the queue the test drains.
    std::function<void(std::function<void()>)> postToMain() {
        return [this](std::function<void()> block) { mainQueue.post(std::move(block)); };
    }
    // A snapshot hook that collects into `snapshots`.
    std::function<void(const SlotSnapshot&)> snapshotCollector() {
        return [this](const SlotSnapshot& snapshot) { snapshots.push_back(snapshot); };
    }

    // In place of the placeholder: one main display "Studio" (display-a), 1920×1080, leftRight.
    void configureStudio() {
        MonitorInfo display;
        display.id = "display-a";
        display.name = "Studio";
        display.size = {1920, 1080};
        display.isMain = true;
        display.visibleFrame = Rect{0, 0, 1920, 1080};
        DisplayRegistry::Choices choices;
        choices.enabled = {"display-a"};
        choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
        registry.configure({display}, choices);
    }

    // Runs `work` on the worker and waits for it: the engine is confined there.
    template <typename Work>
    auto onWorker(Work work) -> decltype(work()) {
        return runOnWorker(worker, std::move(work));
    }

    // Moves virtual time on, then waits until the blocks that fell due have run.
    void advance(Duration by) {
        desktop.virtualClock().advance(by);
        onWorker([] {});
    }

    std::int32_t addApp(std::int32_t pid, const std::string& name, std::optional<double> start = 1'700'000'000.0) {
        EXPECT_TRUE(desktop.addProcess({.pid = pid, .startTime = start, .name = name, .bundleIdentifier = name}));
        return pid;
    }

    std::uint32_t addWindow(std::int32_t pid, const std::string& title) {
        const std::uint32_t number = desktop.addWindow(pid, {.title = title});
        EXPECT_NE(number, 0u);
        return number;
    }

    // An entry for the window, appended to the slot and watched, without placing the
    // window or changing the slot's shown index.
    SlotModel::EntryPtr registerWindow(const SlotKey& key, std::uint32_t number, const std::string& appName) {
        const Element element = desktop.windowElement(number);
        const auto title = desktop.window(number)->title;
        redactor.remember(title);  // as the registration's title read does
        return onWorker([&] {
            auto entry = std::make_shared<SlotEntry>(element, element.pid, appName, title);
            model().append(key, entry);
            return entry;
        });
    }

    SlotModel::EntryList entries(const SlotKey& key) {
        return onWorker([&] { return model().entries(key); });
    }
    std::int64_t current(const SlotKey& key) {
        return onWorker([&] { return model().current(key); });
    }
    void publish() {
        onWorker([&] { model().publish(); });
    }

    // The messages logged since the last call, without their time stamps.
    std::vector<std::string> takeLines() {
        log.flush();
        const std::vector<std::string> all = messagesInFile(log.path());
        std::vector<std::string> fresh = withoutFirst(all, linesSeen_);
        linesSeen_ = all.size();
        return fresh;
    }

    // The snapshots published since the last call, in publish order.
    std::vector<SlotSnapshot> takeSnapshots() {
        mainQueue.drain();
        return std::exchange(snapshots, {});
    }

    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
    const TempFolder logFolder;
    Log log;
    AXThread worker{"PivoraPoC.AX", desktop.virtualClock()};
    ManualMainQueue mainQueue;
    std::vector<SlotSnapshot> snapshots;  // main thread (the test, when draining)

private:
    std::size_t linesSeen_ = 0;
};

}  // namespace pivora

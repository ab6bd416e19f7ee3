// The slot engine on a desktop, as the end-to-end tests and the benchmarks run it: a log, the
// display registry with the leftRight layout on every connected display, the worker and the
// manager living on it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/desktop.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "display/slot_key.h"
#include "engine/slot_manager.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "support/on_worker.h"
#include "worker/ax_thread.h"

namespace pivora {

struct SlotEngineRig {
    // `postToMain` stands in for the shell's main queue. Without a display the frames stay
    // empty: callers check that they hold `left` and `right`.
    SlotEngineRig(Desktop& desktop, LogRedactor& redactor, const std::filesystem::path& logFile,
                  std::function<void(std::function<void()>)> postToMain);
    // Lets the worker finish what was posted before the manager goes.
    ~SlotEngineRig();
    SlotEngineRig(const SlotEngineRig&) = delete;
    SlotEngineRig& operator=(const SlotEngineRig&) = delete;

    // Runs `work` on the worker, where the manager lives, and returns its result. A block
    // that does not end within 30 s ends the program: every later step would hang behind it.
    template <typename Work>
    auto onWorker(Work work) -> decltype(work()) {
        return runOnWorker(*worker, std::move(work), std::chrono::seconds(30));
    }

    std::unique_ptr<Log> log;
    DisplayRegistry registry;
    SlotFrames frames;
    SlotKey left, right;  // slots 0 and 1 of the first display
    std::unique_ptr<AXThread> worker;
    std::shared_ptr<SlotManager> manager;
};

}  // namespace pivora

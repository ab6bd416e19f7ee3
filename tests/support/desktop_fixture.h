// The simulated desktop with what the program's pieces run on: a private log whose file the
// test reads back, user defaults in a fresh folder, a display registry of its own, a main
// queue the test drains and shortcuts it presses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/linux/json_file_defaults.h"
#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "support/log_lines.h"
#include "support/manual_main_queue.h"
#include "support/on_worker.h"
#include "support/recording_hot_keys.h"
#include "support/temp_folder.h"
#include "worker/ax_thread.h"

namespace pivora {

class DesktopFixture : public ::testing::Test {
protected:
    // A display of `width` × `height` at (x, 0) whose work area is its whole frame.
    static DisplayFacts display(const std::string& name, std::uint32_t number, double x, double width, double height,
                                bool primary) {
        DisplayFacts facts;
        facts.monitorName = name;
        facts.productName = name;
        facts.number = number;
        facts.frame = {x, 0, width, height};
        facts.workArea = facts.frame;
        facts.pixelSize = {width, height};
        facts.primary = primary;
        return facts;
    }

    DesktopFixture() : log(folder / "shell.log", Log::defaultMaxFileBytes, 0, redactor, false) {
        desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true)});
    }

    // The user defaults, from a file holding `document` (an object); made at the first call.
    JsonFileDefaults& defaults(const nlohmann::json& document = nlohmann::json::object()) {
        if (!defaults_) {
            std::ofstream(folder / "defaults.json") << document.dump();
            defaults_.emplace(folder / "defaults.json", log);
        }
        return *defaults_;
    }

    // Every message logged so far, oldest first, without its time stamp.
    std::vector<std::string> messages() {
        log.flush();
        return messagesInFile(log.path());
    }

    // The messages logged after the first `skip`.
    std::vector<std::string> messagesAfter(std::size_t skip) { return withoutFirst(messages(), skip); }

    // How many messages begin with `prefix`.
    std::size_t count(const std::string& prefix) { return startingWith(messages(), prefix).size(); }

    // Runs an empty block on `worker` and waits for it: what was posted before has run.
    static void settle(AXThread& worker) {
        runOnWorker(worker, [] {});
    }

    const TempFolder tempFolder;
    const std::filesystem::path folder = tempFolder.path();
    LogRedactor redactor;
    Log log;
    SimDesktop desktop;
    DisplayRegistry registry;
    ManualMainQueue mainQueue;
    RecordingHotKeys hotKeys;

private:
    std::optional<JsonFileDefaults> defaults_;
};

}  // namespace pivora

// The shell's pieces on the simulated desktop: a private log whose file the test reads
// back, user defaults in a fresh folder, a display registry of its own, a main queue the
// test drains and shortcuts it presses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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
#include "platform/ax_thread.h"
#include "recording_hot_keys.h"
#include "support/manual_main_queue.h"

namespace pivora {

class ShellFixture : public ::testing::Test {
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

    ShellFixture() : log(folder / "shell.log", Log::defaultMaxFileBytes, 0, redactor, false) {
        desktop.setDisplays({display("Alpha", 1, 0, 1920, 1080, true)});
    }

    ~ShellFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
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
        std::vector<std::string> lines;
        std::ifstream file(log.path());
        for (std::string line; std::getline(file, line);) {
            if (line.size() > 13 && line[12] == ' ') lines.push_back(line.substr(13));
        }
        return lines;
    }

    // The messages logged after the first `skip`.
    std::vector<std::string> messagesAfter(std::size_t skip) {
        std::vector<std::string> all = messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end()};
    }

    // How many messages begin with `prefix`.
    std::size_t count(const std::string& prefix) {
        std::size_t found = 0;
        for (const std::string& message : messages()) found += message.starts_with(prefix) ? 1 : 0;
        return found;
    }

    // Runs an empty block on `worker` and waits for it: what was posted before has run.
    static void settle(AXThread& worker) {
        std::promise<void> done;
        worker.async([&done] { done.set_value(); });
        if (done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            std::fprintf(stderr, "the worker did not finish within 10 s\n");
            std::abort();
        }
    }

    const std::filesystem::path folder = makeFolder();
    LogRedactor redactor;
    Log log;
    SimDesktop desktop;
    DisplayRegistry registry;
    ManualMainQueue mainQueue;
    RecordingHotKeys hotKeys;

private:
    static std::filesystem::path makeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "shell-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }

    std::optional<JsonFileDefaults> defaults_;
};

}  // namespace pivora

// A settings store over a real defaults file in a temporary folder, with every hook counted
// and a relaunch that reads the file again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/linux/json_file_defaults.h"
#include "display/display_registry.h"
#include "settings/settings_store.h"
#include "support/log_lines.h"
#include "support/temp_config.h"
#include "support/temp_folder.h"

namespace pivora {

class SettingsStoreTest : public ::testing::Test {
protected:
    // The store, created from the file as it is on first use.
    SettingsStore& store() {
        if (!store_) relaunch();
        return *store_;
    }

    // A new store over the file as it is now, as at the next launch of the program.
    SettingsStore& relaunch() {
        store_.reset();
        defaults_.reset();
        defaults_.emplace(config.defaultsFile(), config.log());
        store_.emplace(*defaults_, config.log(), registry);
        store_->onMouseModeChanged = [this] { hooks.push_back("mouseMode"); };
        store_->onHotkeysChanged = [this] { hooks.push_back("hotkeys"); };
        store_->onDisplaysChanged = [this] { hooks.push_back("displays"); };
        store_->onKeyboardTargetChosen = [this] { hooks.push_back("keyboardTarget"); };
        store_->onPaletteChanged = [this] { hooks.push_back("palette"); };
        store_->connectedMonitorIDs = [this] { return connected; };
        return *store_;
    }

    Defaults& defaults() {
        store();
        return *defaults_;
    }

    // The defaults file's JSON; null when there is none.
    nlohmann::json file() const {
        if (!std::filesystem::exists(config.defaultsFile())) return nullptr;
        return nlohmann::json::parse(readFile(config.defaultsFile()));
    }

    // Log messages and hook calls from here on.
    void forgetSoFar() {
        skippedLines = config.messages().size();
        hooks.clear();
    }
    std::vector<std::string> lines() { return withoutFirst(config.messages(), skippedLines); }

    TempConfig config;
    DisplayRegistry registry;
    std::vector<std::string> connected;  // what connectedMonitorIDs answers
    std::vector<std::string> hooks;      // names of the hooks called, in order
    std::size_t skippedLines = 0;

private:
    std::optional<JsonFileDefaults> defaults_;
    std::optional<SettingsStore> store_;
};

inline MonitorInfo monitor(std::string id, std::string name, bool isMain = false) {
    MonitorInfo m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.size = {1440, 900};
    m.visibleFrame = Rect{0, 0, 1440, 900};
    m.isMain = isMain;
    return m;
}

}  // namespace pivora

// The user defaults kept as one JSON object in a file of the user's configuration folder.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/defaults.h"

namespace pivora {

class Log;

// Loads the file once, at construction, and rewrites it whole on every change: a temporary
// file in the same folder, written and synced, renamed over the old one, and the folder
// synced, so that a crash leaves either the old or the new file. The file has mode 0600;
// missing folders are created with mode 0700.
//
// A file that cannot be read or parsed, or whose top level is not an object, is renamed to
// "<name>.corrupt-<UTC time as YYYYMMDDTHHMMSSZ>" (never over an existing file) with one log
// line, and the defaults start empty. When it cannot be moved aside it stays untouched and
// changes hold for this process only: every setter then returns false. A write that fails
// is logged once, until one succeeds again, which is logged once too.
class JsonFileDefaults final : public Defaults {
public:
    // $XDG_CONFIG_HOME/ostrel/defaults.json; ~/.config/ostrel/defaults.json when the
    // variable is unset, empty or relative (the XDG base directory rules).
    static std::filesystem::path defaultPath();

    JsonFileDefaults(std::filesystem::path file, Log& log);

    bool contains(std::string_view key) const override;
    std::optional<bool> getBool(std::string_view key) const override;
    std::optional<std::int64_t> getInteger(std::string_view key) const override;
    std::optional<std::string> getString(std::string_view key) const override;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const override;
    std::optional<std::map<std::string, std::string>> getStringMap(std::string_view key) const override;

    bool setBool(std::string_view key, bool value) override;
    bool setInteger(std::string_view key, std::int64_t value) override;
    bool setString(std::string_view key, std::string_view value) override;
    bool setStringList(std::string_view key, const std::vector<std::string>& value) override;
    bool setStringMap(std::string_view key, const std::map<std::string, std::string>& value) override;
    bool remove(std::string_view key) override;
    bool rename(std::string_view key, std::string_view newKey) override;

    const std::filesystem::path& path() const { return file_; }

private:
    using Json = nlohmann::json;

    void load();
    // Renames the unreadable file aside; the new name, or none with `error` set.
    std::optional<std::filesystem::path> moveAside(int& error);
    // A copy of the value under `key`, or none.
    std::optional<Json> find(std::string_view key) const;
    bool set(std::string_view key, Json value);
    // Writes `values_` to the file; caller holds `mutex_`.
    bool store();

    const std::filesystem::path file_;
    Log& log_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    bool writable_ = true;  // false while an unreadable file could not be moved aside
    bool failing_ = false;  // the last write failed; its line is written
};

}  // namespace pivora

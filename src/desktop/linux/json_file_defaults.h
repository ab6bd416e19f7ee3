// The user defaults kept as one JSON object in a file of the user's configuration folder.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/defaults.h"

namespace pivora {

class Log;

// Loads the file at construction and rewrites it whole on every change: a temporary
// file in the same folder, written and synced, renamed over the old one, and the folder
// synced, so that a crash leaves either the old or the new file. The file has mode 0600;
// missing folders are created with mode 0700. A link is kept: its final target is rewritten.
//
// A change finds a file edited by hand since the last read or write (another inode, size
// or modification time) and reads it again first, with one log line, so the edit stays;
// the handler installed for that then runs, on the changing thread, outside the lock.
//
// A file that cannot be read or parsed, or whose top level is not an object, is renamed to
// "<name>.corrupt-<UTC time as YYYYMMDDTHHMMSSZ>" (never over an existing file; a link is
// left in place and a copy of its text set aside under that name) with one log line; at
// construction the defaults start empty, later the values in use are kept. When it cannot
// be set aside it stays untouched and changes hold for this process only: every setter then
// returns false. A write that fails is logged once, until one succeeds again, which is
// logged once too.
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

    void setChangedElsewhereHandler(std::function<void()> handler) override;

    const std::filesystem::path& path() const { return file_; }

    // What tells one version of the file from another.
    struct FileStamp {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const FileStamp&) const = default;
    };

private:
    using Json = nlohmann::json;

    void load();
    enum class Reread { unchanged, taken, setAside, missing };
    // Takes the file when it changed since it was last read or written, or sets it aside
    // when it cannot be read; `missing` when no plain file is there. Caller holds `mutex_`.
    Reread readAgainIfChanged();
    // Sets the unreadable file aside (or turns writing off) with its log line; `outcome`
    // ends the line. Caller holds `mutex_` or is the constructor.
    void setAside(const std::optional<std::string>& damaged, const std::string& reason, std::string_view outcome);
    // Renames the unreadable file aside, or for a link writes `copy` aside; the new name, or
    // none with `error` set.
    std::optional<std::filesystem::path> moveAside(const std::optional<std::string>& copy, bool link, int& error);
    // Reads a hand edit first, applies `edit` and stores when it changed anything.
    bool change(const std::function<bool(Json&)>& edit);
    // A copy of the value under `key`, or none.
    std::optional<Json> find(std::string_view key) const;
    bool set(std::string_view key, Json value);
    // Writes `values_` to the file; caller holds `mutex_`.
    bool store();

    const std::filesystem::path file_;
    Log& log_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    bool writable_ = true;           // false while an unreadable file could not be moved aside
    bool failing_ = false;           // the last write failed; its line is written
    std::optional<FileStamp> seen_;  // the file as last read or written
    std::function<void()> changedElsewhere_;
};

}  // namespace pivora

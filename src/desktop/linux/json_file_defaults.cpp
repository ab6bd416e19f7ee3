// The JSON file behind the user defaults: loading, setting aside an unreadable file, and
// the atomic rewrite.
#include "desktop/linux/json_file_defaults.h"
#include "desktop/linux/xdg_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <vector>

#include "app_info.h"
#include "log/log.h"

namespace pivora {
namespace {

std::string errorText(int error) { return std::strerror(error); }

JsonFileDefaults::FileStamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The stamp of the open file; none when it cannot be told.
std::optional<JsonFileDefaults::FileStamp> stampOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return stampOf(info);
}

// The whole file and its stamp; none with the error text when it cannot be read, none
// without one when it does not exist.
struct ReadResult {
    std::optional<std::string> text;
    std::string error;
    std::optional<JsonFileDefaults::FileStamp> stamp;
};

ReadResult readFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR: a part of the path is a file, so there is no defaults file either.
    if (fd < 0) return {std::nullopt, errno == ENOENT || errno == ENOTDIR ? std::string() : errorText(errno), {}};
    const std::optional<JsonFileDefaults::FileStamp> stamp = stampOf(fd);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            return {std::nullopt, errorText(error), stamp};
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return {std::move(text), {}, stamp};
}

// The parsed object, or none with why not.
std::optional<nlohmann::json> parseObject(const std::string& text, std::string& reason) {
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        if (parsed.is_object()) return parsed;
        reason = "top level is not an object";
    } catch (const nlohmann::json::parse_error& e) {
        reason = "not JSON at byte " + std::to_string(e.byte);
    }
    return std::nullopt;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Replaces `file` by a file holding `text` so that readers, and the disk after a crash, see
// the old or the new content whole. Returns the error text, empty on success; `stamp` is
// the new file's.
std::string replaceAtomically(const std::filesystem::path& file, std::string_view text,
                              std::optional<JsonFileDefaults::FileStamp>& stamp) {
    const std::filesystem::path folder = file.parent_path();
    if (!prepareFolder(folder)) return "cannot create folder " + folder.string();
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return "create temporary file: " + errorText(errno);
    std::string error;
    if (::fchmod(fd, 0600) != 0) {
        error = "chmod: " + errorText(errno);
    } else if (!writeAll(fd, text)) {
        error = "write: " + errorText(errno);
    } else if (::fsync(fd) != 0) {
        error = "fsync: " + errorText(errno);
    } else {
        stamp = stampOf(fd);
    }
    if (::close(fd) != 0 && error.empty()) error = "close: " + errorText(errno);
    if (error.empty() && ::rename(temporary.c_str(), file.c_str()) != 0) error = "rename: " + errorText(errno);
    if (!error.empty()) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself is durable only once the folder's entry is on disk.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return "open folder: " + errorText(errno);
    // Some file systems cannot sync a folder (EINVAL); the file itself is in place then.
    if (::fsync(folderFd) != 0 && errno != EINVAL) error = "fsync folder: " + errorText(errno);
    ::close(folderFd);
    return error;
}

// A defaults file linked from elsewhere (a dotfiles folder) stays a link: the file it
// finally points to, existing or not, is what gets replaced.
std::filesystem::path linkTarget(std::filesystem::path file) {
    std::error_code error;
    // As many links as the kernel follows in one path (ELOOP beyond).
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(file, error); ++hops) {
        const std::filesystem::path link = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return file;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Writes `text` to a new file `to`, never over an existing one; errno is set on failure.
bool copyNoReplace(std::string_view text, const std::filesystem::path& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

// Renames without replacing an existing file; errno is set on failure.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse a replacement by itself; only this process writes here.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::filesystem::path JsonFileDefaults::defaultPath() {
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / AppInfo::executable / "defaults.json";
}

JsonFileDefaults::JsonFileDefaults(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) { load(); }

void JsonFileDefaults::load() {
    ReadResult read = readFile(file_);
    seen_ = read.stamp;
    if (!read.text && read.error.empty()) return;  // no file yet: nothing saved so far
    std::string reason = read.error;
    if (read.text) {
        if (std::optional<Json> parsed = parseObject(*read.text, reason)) {
            values_ = std::move(*parsed);
            return;
        }
    }
    setAside(read.text, reason, "starting from defaults");
}

JsonFileDefaults::Reread JsonFileDefaults::readAgainIfChanged() {
    struct stat info {};
    // A file removed by hand is written anew from what is in use; something else in its
    // place (a folder) is no edit, and the write tells what is wrong.
    if (::stat(file_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Reread::missing;
    if (seen_ == stampOf(info)) return Reread::unchanged;
    ReadResult read = readFile(file_);
    // A file that cannot even be opened is judged once, not again at every change.
    seen_ = read.stamp ? read.stamp : stampOf(info);
    if (!read.text && read.error.empty()) return Reread::unchanged;
    std::string reason = read.error;
    if (read.text) {
        if (std::optional<Json> parsed = parseObject(*read.text, reason)) {
            values_ = std::move(*parsed);
            writable_ = true;
            log_.write("DEFAULTS: " + file_.string() + " changed on disk; read again");
            return Reread::taken;
        }
    }
    // What the program holds is all there is of the settings now; the damaged text is kept.
    setAside(read.text, reason, "keeping the values in use");
    return Reread::setAside;
}

void JsonFileDefaults::setAside(const std::optional<std::string>& damaged, const std::string& reason,
                                std::string_view outcome) {
    // A link (a dotfiles folder) stays in place, so a copy of its text is set aside instead.
    std::error_code unknown;  // a path that cannot be looked at is treated as a plain file
    const bool link = std::filesystem::is_symlink(file_, unknown);
    int error = 0;
    if (const std::optional<std::filesystem::path> aside = moveAside(link ? damaged : std::nullopt, link, error)) {
        writable_ = true;
        log_.write("DEFAULTS: " + file_.string() + " unreadable (" + reason + "); " + (link ? "copied" : "moved") +
                   " aside to " + aside->string() + ", " + std::string(outcome));
        return;
    }
    writable_ = false;
    log_.write("DEFAULTS: " + file_.string() + " unreadable (" + reason + ") and could not be moved aside (" +
               errorText(error) + "); left in place, changes will not be saved");
}

std::optional<std::filesystem::path> JsonFileDefaults::moveAside(const std::optional<std::string>& copy, bool link,
                                                                 int& error) {
    // A link whose text could not be read has nothing to copy; replacing it would lose it.
    if (link && !copy) {
        error = EACCES;
        return std::nullopt;
    }
    const std::string stem = file_.string() + ".corrupt-" + utcStamp();
    // Two unreadable files within one second get numbered names.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::filesystem::path aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        if (link ? copyNoReplace(*copy, aside) : renameNoReplace(file_, aside)) return aside;
        error = errno;
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> JsonFileDefaults::find(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(std::string(key));
    if (found == values_.end()) return std::nullopt;
    return *found;
}

bool JsonFileDefaults::contains(std::string_view key) const { return find(key).has_value(); }

std::optional<bool> JsonFileDefaults::getBool(std::string_view key) const {
    const std::optional<Json> value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> JsonFileDefaults::getInteger(std::string_view key) const {
    const std::optional<Json> value = find(key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return value->get<std::int64_t>();
}

std::optional<std::string> JsonFileDefaults::getString(std::string_view key) const {
    const std::optional<Json> value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> JsonFileDefaults::getStringList(std::string_view key) const {
    const std::optional<Json> value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const Json& element : *value) {
        if (!element.is_string()) return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<std::map<std::string, std::string>> JsonFileDefaults::getStringMap(std::string_view key) const {
    const std::optional<Json> value = find(key);
    if (!value || !value->is_object()) return std::nullopt;
    std::map<std::string, std::string> map;
    for (const auto& [name, element] : value->items()) {
        if (!element.is_string()) return std::nullopt;
        map.emplace(name, element.get<std::string>());
    }
    return map;
}

bool JsonFileDefaults::setBool(std::string_view key, bool value) { return set(key, value); }

bool JsonFileDefaults::setInteger(std::string_view key, std::int64_t value) { return set(key, value); }

bool JsonFileDefaults::setString(std::string_view key, std::string_view value) { return set(key, std::string(value)); }

bool JsonFileDefaults::setStringList(std::string_view key, const std::vector<std::string>& value) {
    return set(key, value);
}

bool JsonFileDefaults::setStringMap(std::string_view key, const std::map<std::string, std::string>& value) {
    return set(key, value);
}

bool JsonFileDefaults::remove(std::string_view key) {
    return change([&](Json& values) { return values.erase(std::string(key)) != 0; });
}

bool JsonFileDefaults::rename(std::string_view key, std::string_view newKey) {
    return change([&](Json& values) {
        const auto found = values.find(std::string(key));
        if (found == values.end()) return false;
        Json value = std::move(*found);
        values.erase(found);
        values[std::string(newKey)] = std::move(value);
        return true;
    });
}

// Compared with the values just read again: a value the file already holds is not written,
// one that an older copy of the file lacks is.
bool JsonFileDefaults::set(std::string_view key, Json value) {
    return change([&](Json& values) {
        const auto found = values.find(std::string(key));
        if (found != values.end() && *found == value) return false;
        values[std::string(key)] = std::move(value);
        return true;
    });
}

void JsonFileDefaults::setChangedElsewhereHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    changedElsewhere_ = std::move(handler);
}

bool JsonFileDefaults::change(const std::function<bool(Json&)>& edit) {
    bool stored = false;
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        // A hand edit since the last read or write is taken first, so that it is not undone.
        const Reread reread = readAgainIfChanged();
        if (reread == Reread::taken) notify = changedElsewhere_;
        // A file set aside or removed leaves none, and one whose last write failed holds
        // older values: the values in use are written even when `edit` changes nothing.
        const bool edited = edit(values_);
        const bool behind = failing_ || reread == Reread::setAside || reread == Reread::missing;
        stored = edited || behind ? store() : writable_;
    }
    if (notify) notify();
    return stored;
}

bool JsonFileDefaults::store() {
    if (!writable_) return false;
    // Ill-formed UTF-8 would make the whole dump fail; it is written as U+FFFD instead.
    const std::string text = values_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::optional<FileStamp> stamp;
    const std::string error = replaceAtomically(linkTarget(file_), text, stamp);
    if (error.empty()) seen_ = stamp;
    // A full or read-only disk fails every change alike: said once, and once when it is over.
    if (error.empty()) {
        if (failing_) log_.write("DEFAULTS: saved " + file_.string() + " again");
        failing_ = false;
        return true;
    }
    if (!failing_) log_.write("DEFAULTS: could not save " + file_.string() + " (" + error + ")");
    failing_ = true;
    return false;
}

}  // namespace pivora

// The autostart entry: reading, writing and removing it, and the log lines about it.
#include "app/login_item.h"
#include "desktop/linux/xdg_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/desktop_entry.h"
#include "app_info.h"
#include "log/log.h"

namespace pivora {
namespace {

// Keeps the autostart entry as a file whose presence and content are the only record of whether
// the program starts at login. Turning it on writes a temporary file and renames it over the
// entry; turning it off removes the entry. Both report a failure twice, as a summary for the user
// and a detail for the log, and then the state is read back from the file. The helpers pass the
// system's reason through errno, so it must be read before another call can change it.
std::string lastErrorText() { return std::generic_category().message(errno); }

// The system's reason in the user's words; the log keeps the system's own text.
std::string userReason(int error, const std::filesystem::path& path) {
    std::string reason;
    switch (error) {
        case ENOTDIR:
        case EEXIST: reason = "フォルダーがあるべき場所にファイルがあります"; break;
        case EACCES:
        case EPERM: reason = "書き込む権限がありません"; break;
        case EROFS: reason = "読み取り専用の場所です"; break;
        case ENOSPC:
        case EDQUOT: reason = "ディスクの空きが足りません"; break;
        case ENAMETOOLONG: reason = "パスが長すぎます"; break;
        case ELOOP: reason = "シンボリックリンクが循環しています"; break;
        default: reason = "ファイルを書き込めませんでした（エラー " + std::to_string(error) + "）"; break;
    }
    return reason + "（" + path.string() + "）";
}

// The whole text or nothing, with errno telling why: a half-written entry would start
// nothing, or something else.
bool writeWhole(const std::filesystem::path& path, const std::string& text) {
    // Truncating lets a temporary file left by an earlier attempt be written over.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t written = 0; ok && written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else {
            // An interrupted write is tried again from the same offset; another error ends the
            // loop with errno still set.
            ok = errno == EINTR;
        }
    }
    // The data must reach the disk before the caller renames the file into place. After a failed
    // write this is skipped, which keeps that write's errno.
    ok = ok && ::fsync(fd) == 0;
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    // Closing may overwrite errno, so the earlier error is put back. When only the close failed,
    // its own errno stands.
    if (!ok) errno = saved;
    return ok && closed;
}

}  // namespace

LoginItem::Place LoginItem::defaultPlace() {
    const std::filesystem::path base = xdgBaseFolder("XDG_CONFIG_HOME", ".config");
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // The link gives the path of the running binary. If it cannot be read, the executable is left
    // empty and no error is raised here.
    return {base / "autostart" / (std::string(AppInfo::executable) + ".desktop"), error ? "" : executable.string()};
}

LoginItem::LoginItem(Place place, Log& log) : place_(std::move(place)), log_(log) {}

LoginItem::Status LoginItem::status() const {
    // The session reads files only (a link to one included).
    std::error_code error;
    // Links are followed, so a dangling one counts as not registered, as does a folder of that
    // name.
    if (!std::filesystem::is_regular_file(place_.file, error)) return Status::notRegistered;
    std::ifstream in(place_.file, std::ios::binary);
    if (!in) return Status::notRegistered;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An entry can exist and still be off, when its text marks it hidden.
    return DesktopEntry::isHidden(text) ? Status::notRegistered : Status::enabled;
}

void LoginItem::refresh() {
    const Status now = status();
    const State next = now == Status::enabled ? State::on : State::off;
    // Only a change is logged, so refreshing repeatedly does not fill the log.
    if (next != state_) log_.write("LOGIN ITEM: status=" + std::string(describe(now)));
    state_ = next;
}

void LoginItem::setEnabled(bool enable) {
    // Cleared first, so that an old message does not outlive a later success.
    lastError_.reset();
    const std::string operation = enable ? "register" : "unregister";
    // Removing an entry that does not count changes nothing and succeeds.
    const std::optional<Failure> failure =
        enable ? writeEntry() : (status() == Status::enabled ? removeEntry() : std::nullopt);
    if (failure) {
        log_.write("LOGIN ITEM: " + operation + " FAILED — " + failure->detail);
        lastError_ =
            (enable ? "自動起動を登録できませんでした：" : "自動起動を解除できませんでした：") + failure->summary;
    } else {
        log_.write("LOGIN ITEM: " + operation + " requested → status=" + std::string(describe(status())));
    }
    // Runs after a failure too: if a new entry could not be written, the old one is still in place
    // and the state stays on.
    refresh();
}

void LoginItem::logLaunchStatus() {
    log_.write("LOGIN ITEM: launch status=" + std::string(describe(status())) +
               " (read only, nothing registered by launch)");
}

std::string_view LoginItem::describe(Status status) {
    switch (status) {
        case Status::notRegistered: return "notRegistered";
        case Status::enabled: return "enabled";
    }
    return "notRegistered";
}

std::optional<LoginItem::Failure> LoginItem::writeEntry() const {
    std::string why;
    // Checked before the disk is touched: a path that cannot be expressed in the entry leaves
    // everything as it was.
    const std::optional<std::string> exec = DesktopEntry::execValue(place_.executable, why);
    if (!exec)
        return Failure{"プログラムのパスを自動起動の項目に書けません（" + place_.executable + "）",
                       why + " (" + place_.executable + ")"};

    const std::filesystem::path folder = place_.file.parent_path();
    std::error_code error;
    // A folder that already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return Failure{userReason(error.value(), folder), "cannot create " + folder.string() + ": " + error.message()};
    }

    // Replaced in one step, so that the session never reads a partial entry.
    const std::filesystem::path temporary = place_.file.string() + ".tmp";
    // The temporary file sits beside the entry, hence on the same file system, which the rename
    // needs.
    if (!writeWhole(temporary, DesktopEntry::autostartText(*exec))) {
        // Both forms of the reason are taken before the unlink, which can set errno itself.
        const int saved = errno;
        const std::string reason = lastErrorText();
        ::unlink(temporary.c_str());
        return Failure{userReason(saved, temporary), "cannot write " + temporary.string() + ": " + reason};
    }
    // If the entry is a link, the link itself is replaced and its target left alone.
    std::filesystem::rename(temporary, place_.file, error);
    if (error) {
        ::unlink(temporary.c_str());
        return Failure{userReason(error.value(), place_.file),
                       "cannot replace " + place_.file.string() + ": " + error.message()};
    }
    return std::nullopt;
}

std::optional<LoginItem::Failure> LoginItem::removeEntry() const {
    std::error_code error;
    // A file already gone is no error, so an entry that vanished since the status check still
    // counts as removed.
    std::filesystem::remove(place_.file, error);
    if (error) {
        return Failure{userReason(error.value(), place_.file),
                       "cannot remove " + place_.file.string() + ": " + error.message()};
    }
    return std::nullopt;
}

}  // namespace pivora

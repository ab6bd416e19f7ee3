// The log's file on POSIX calls, so that every failure carries the system's own error text.
#include "log/rotating_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "log/utf8_text.h"

namespace pivora {

namespace {

// Fifteen bytes in UTF-8. A cut line of 16320 bytes, this mark and the line feed make 16336, which
// leaves room under maxLineBytes for a repair at the cut.
constexpr std::string_view truncationMark = " …(truncated)";

std::string errorText(int error) { return std::strerror(error); }

// Taken when a file, or a symbolic link even if it points nowhere, stands at `path`.
bool isTaken(const std::filesystem::path& path) {
    struct stat info {};
    // Any lstat failure counts as not taken, including one caused by a directory that cannot be
    // searched.
    return ::lstat(path.c_str(), &info) == 0;
}

std::string removeIfPresent(const std::filesystem::path& path) {
    if (!isTaken(path) || ::unlink(path.c_str()) == 0) return {};
    return errorText(errno);
}

std::string moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename() silently replaces an existing target, so callers must make sure the target name is
    // free first.
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::string() : errorText(errno);
}

// Writes all of `data`, continuing after short writes; the error text, empty on success.
std::string writeAll(int handle, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(handle, data.data(), data.size());
        if (written < 0) {
            // Interrupted before anything was written, so `data` still starts at the right byte.
            if (errno == EINTR) continue;
            return errorText(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Whether the file begins with the header (without its line feed). Non-blocking, so that a
// FIFO standing at the path cannot stall the log.
std::string startsWithHeader(const std::filesystem::path& path, bool& starts) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return errorText(errno);
    std::string head(RotatingLogFile::header.size(), '\0');
    std::size_t filled = 0;
    std::string error;
    while (filled < head.size()) {
        const ssize_t got = ::read(handle, head.data() + filled, head.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errorText(errno);
        // End of file before the head is full is no error: `starts` becomes false and the error
        // text stays empty.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(handle);
    starts = filled == head.size() && head == RotatingLogFile::header;
    return error;
}

std::string localStamp() {
    // The stamp resolves only to the second, so two calls within one second give the same text;
    // preserveLegacy() numbers such clashes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

// A negative `generations` becomes 0, which rotate() takes as keeping no older file.
RotatingLogFile::RotatingLogFile(std::filesystem::path path, std::size_t maxBytes, int generations)
    : path_(std::move(path)), maxBytes_(maxBytes), generations_(std::max(generations, 0)) {
    open();
}

RotatingLogFile::~RotatingLogFile() { closeHandle(); }

void RotatingLogFile::append(std::string_view line) {
    std::string data;
    // The 1 is the line feed: a line of 16383 bytes is written unchanged, one of 16384 is cut.
    if (line.size() + 1 > maxLineBytes) {
        // The cut counts bytes and may split a character; validUtf8 turns the leftover bytes into
        // one U+FFFD.
        std::string cut(line.substr(0, cutLineBytes));
        data = validUtf8(cut).append(truncationMark).append("\n");
    } else {
        data.reserve(line.size() + 1);
        data.append(line).append("\n");
    }
    if (handle_ < 0) {
        // fail() sets the countdown to 200, so the next 199 lines are dropped here. The 200th
        // brings it to 0, opens the file and, if that works, is itself written.
        if (--retryCountdown_ > 0) return;
        open();
        if (handle_ < 0) return;
    }
    // A line that fills the file to exactly maxBytes_ still fits. The check is made once, so a
    // line too big even for a fresh file is written there after one rotation.
    if (size_ + data.size() > maxBytes_) {
        rotate();
        if (handle_ < 0) return;
    }
    if (std::string error = writeAll(handle_, data); !error.empty()) {
        // Take back a partly written line so the file only ever holds whole lines.
        [[maybe_unused]] const int ignored = ::ftruncate(handle_, static_cast<off_t>(size_));
        // Must follow the truncation, since fail() closes the handle.
        fail("write: " + error);
        return;
    }
    // Advanced only after a full write, so until then size_ is the offset to which a failed write
    // is truncated.
    size_ += data.size();
}

void RotatingLogFile::open() {
    // Runs first because openForAppend() does not check for the header, and createWithHeader()
    // needs the path to be free.
    std::string error = setAsideWithoutHeader();
    if (error.empty()) error = isTaken(path_) ? openForAppend() : createWithHeader();
    if (!error.empty()) {
        fail("open: " + error);
        return;
    }
    lastError_.reset();
}

std::string RotatingLogFile::setAsideWithoutHeader() {
    struct stat info {};
    // stat() follows symbolic links while isTaken() does not. A link pointing nowhere passes here
    // as absent, then goes to openForAppend(), which fails because it never creates a file.
    if (::stat(path_.c_str(), &info) != 0) return errno == ENOENT ? std::string() : errorText(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    bool starts = false;
    if (std::string error = startsWithHeader(path_, starts); !error.empty()) return error;
    if (starts) return {};
    if (info.st_size > 0) return preserveLegacy();
    // An empty file holds nothing to keep; removing it lets createWithHeader() start a new one.
    return ::unlink(path_.c_str()) == 0 ? std::string() : errorText(errno);
}

std::string RotatingLogFile::preserveLegacy() const {
    std::filesystem::path target = sibling(".legacy");
    if (isTaken(target)) {
        const std::string stamped = ".legacy-" + localStamp();
        target = sibling(stamped);
        // Names are tried in the order ".legacy", ".legacy-<stamp>", ".legacy-<stamp>-2", "-3" and
        // so on, until one is free, so no earlier legacy file is overwritten.
        for (int n = 2; isTaken(target); ++n) target = sibling(stamped + "-" + std::to_string(n));
    }
    return moveFile(path_, target);
}

std::string RotatingLogFile::createWithHeader() {
    // O_EXCL makes this fail if something has appeared at the path since open() looked, rather
    // than write a header into it. Mode 0600 keeps the log to its owner.
    const int handle = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (handle < 0) return errorText(errno);
    std::string headerLine(header);
    headerLine += '\n';
    if (std::string error = writeAll(handle, headerLine); !error.empty()) {
        // A half-written header would be set aside as a legacy file at every retry.
        ::close(handle);
        ::unlink(path_.c_str());
        return error;
    }
    handle_ = handle;
    size_ = headerLine.size();
    return {};
}

std::string RotatingLogFile::openForAppend() {
    const int handle = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (handle < 0) return errorText(errno);
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        const std::string error = errorText(errno);
        ::close(handle);
        return error;
    }
    handle_ = handle;
    // Lines already in the file count towards maxBytes_, so the limit holds across restarts.
    size_ = static_cast<std::size_t>(info.st_size);
    return {};
}

void RotatingLogFile::rotate() {
    closeHandle();
    const auto generation = [this](int n) { return sibling(std::string(1, '.').append(std::to_string(n))); };
    // Without older generations the full file is simply dropped.
    std::string error = removeIfPresent(generations_ > 0 ? generation(generations_) : path_);
    // Goes from oldest to newest so that each target name has just been freed. With three
    // generations: .3 is removed, .2 becomes .3, .1 becomes .2, then the current file becomes .1.
    // Gaps in the numbering are skipped, and the first error stops the moves.
    for (int n = generations_ - 1; error.empty() && n >= 1; --n)
        if (isTaken(generation(n))) error = moveFile(generation(n), generation(n + 1));
    if (error.empty() && generations_ > 0) error = moveFile(path_, generation(1));
    if (!error.empty()) {
        fail("rotate: " + error);
        return;
    }
    // The path is now free, so this normally creates a file with a new header and sets handle_ and
    // size_.
    open();
}

void RotatingLogFile::fail(std::string message) {
    closeHandle();
    lastError_ = std::move(message);
    retryCountdown_ = retryAfterLines;
}

void RotatingLogFile::closeHandle() {
    if (handle_ < 0) return;
    ::close(handle_);
    // -1 marks the file as closed, which makes a second call, such as the destructor's after
    // fail(), do nothing.
    handle_ = -1;
}

std::filesystem::path RotatingLogFile::sibling(std::string_view infix) const {
    // The infix goes before the extension: "app.log" with ".1" gives "app.1.log" in the same
    // directory.
    std::filesystem::path name = path_.stem();
    name += infix;
    name += path_.extension();
    return path_.parent_path() / name;
}

}  // namespace pivora

// The lock file of the one running program.
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pivora {

std::filesystem::path SingleInstance::lockPathFor(const std::filesystem::path& defaultsFile) {
    return defaultsFile.parent_path() / "instance.lock";
}

SingleInstance::SingleInstance(const std::filesystem::path& file, std::string_view display) {
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    // flock rather than fcntl locks: it belongs to this open file, so nothing else in the
    // process can drop it by closing another descriptor of the same file.
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::acquired;
        writeDisplay(display);
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        outcome_ = Outcome::alreadyRunning;
        readDisplay();
    } else {
        error_ = "cannot lock " + file.string() + ": " + std::strerror(error);
    }
    ::close(descriptor_);
    descriptor_ = -1;
}

SingleInstance::~SingleInstance() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

// The line first, the truncation after: a second start reading meanwhile still finds one
// whole line, at worst the one of an earlier run. A line cut short would name a display
// nobody runs on, so a failed write leaves the file empty.
void SingleInstance::writeDisplay(std::string_view display) const {
    const std::string line = std::string(display) + "\n";
    const bool whole = ::pwrite(descriptor_, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    [[maybe_unused]] const int ignored = ::ftruncate(descriptor_, whole ? static_cast<off_t>(line.size()) : 0);
}

void SingleInstance::readDisplay() {
    std::array<char, 512> buffer{};
    const ssize_t read = ::pread(descriptor_, buffer.data(), buffer.size(), 0);
    if (read <= 0) return;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(read));
    if (const auto end = text.find('\n'); end != std::string_view::npos) runningDisplay_ = text.substr(0, end);
}

}  // namespace pivora

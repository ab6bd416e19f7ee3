// The lock file of the one running program.
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pivora {
namespace {

bool safeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

std::filesystem::path SingleInstance::lockPath(const std::filesystem::path& folder, std::string_view displayName) {
    // "[host]:display[.screen]": the screen is a part of the display, not another one.
    std::string display(displayName);
    if (const auto colon = display.rfind(':'); colon != std::string::npos) {
        if (const auto dot = display.find('.', colon); dot != std::string::npos) display.erase(dot);
        display[colon] = '-';
        if (colon == 0) display.erase(0, 1);
    }
    for (char& c : display) {
        if (!safeCharacter(c)) c = '_';
    }
    return folder / ("ostrel-display-" + display + ".lock");
}

SingleInstance::SingleInstance(const std::filesystem::path& file) {
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    // flock rather than fcntl locks: it belongs to this open file, so nothing else in the
    // process can drop it by closing another descriptor of the same file.
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::acquired;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        outcome_ = Outcome::alreadyRunning;
    } else {
        error_ = "cannot lock " + file.string() + ": " + std::strerror(error);
    }
    ::close(descriptor_);
    descriptor_ = -1;
}

SingleInstance::~SingleInstance() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace pivora

// The boot time cache: one file per state folder, replaced atomically.
#include "desktop/linux/boot_time.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace pivora {
namespace {

constexpr const char* bootIdPath = "/proc/sys/kernel/random/boot_id";

std::optional<std::string> readBootId() {
    std::ifstream in(bootIdPath);
    std::string id;
    if (!(in >> id) || id.empty()) return std::nullopt;
    return id;
}

// Wall-clock time at which CLOCK_BOOTTIME (the clock of /proc/PID/stat's starttime) was 0.
std::optional<double> computeBootTime() {
    timespec real{}, sinceBoot{};
    if (clock_gettime(CLOCK_REALTIME, &real) != 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
        return std::nullopt;
    }
    return double(real.tv_sec - sinceBoot.tv_sec) + double(real.tv_nsec - sinceBoot.tv_nsec) / 1e9;
}

// Numbers go through to_chars/from_chars: the file must not depend on the locale.
std::optional<double> parseSeconds(const std::string& number) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

std::string formatSeconds(double seconds) {
    char number[64];
    const auto [end, error] = std::to_chars(number, number + sizeof number, seconds, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(number, end) : std::string();
}

std::optional<double> readCache(const std::filesystem::path& file, const std::string& bootId) {
    std::ifstream in(file);
    std::string id, number;
    if (!(in >> id >> number) || id != bootId) return std::nullopt;
    return parseSeconds(number);
}

// Temp file, fsync, rename: a reader sees the old file or the whole new one.
void writeCache(const std::filesystem::path& folder, const std::string& bootId, const std::string& seconds) {
    std::error_code failed;
    if (std::filesystem::create_directories(folder, failed)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failed);
    }
    if (failed) return;
    const std::filesystem::path file = folder / "boot-time";
    const std::filesystem::path temp = folder / ("boot-time.tmp." + std::to_string(getpid()));
    const std::string text = bootId + " " + seconds + "\n";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), file.c_str()) != 0) {
        std::filesystem::remove(temp, failed);
    }
}

}  // namespace

BootTime::BootTime(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {}

std::optional<double> BootTime::seconds() {
    std::call_once(once_, [this] { seconds_ = load(); });
    return seconds_;
}

std::optional<std::string> BootTime::id() {
    std::call_once(once_, [this] { seconds_ = load(); });
    return id_;
}

std::optional<double> BootTime::load() {
    id_ = readBootId();
    const std::optional<std::string>& bootId = id_;
    if (!bootId) return std::nullopt;
    if (folder_.empty()) return computeBootTime();
    const std::filesystem::path file = folder_ / "boot-time";
    if (const auto cached = readCache(file, *bootId)) return cached;
    const std::optional<double> computed = computeBootTime();
    if (!computed) return std::nullopt;
    // The value in use is the one the file gives back, so that later runs agree with this one.
    const std::string text = formatSeconds(*computed);
    writeCache(folder_, *bootId, text);
    return parseSeconds(text);
}

}  // namespace pivora

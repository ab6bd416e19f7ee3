// The diagnostic log and its thread.
#include "log/log.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>

#include "app_info.h"
#include "log/utf8_text.h"

namespace pivora {

namespace {

constexpr std::string_view fallbackStem = "PivoraPoC";

bool isAsciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// ^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$, with no line feed allowed at the end.
bool isUsableStem(const std::string& name) {
    if (name.empty() || name.size() > 64 || !isAsciiAlnum(name.front())) return false;
    for (const char c : name)
        if (!isAsciiAlnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

std::string clockText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis - static_cast<long long>(seconds) * 1000));
    return text;
}

// Writing to a closed stdout pipe or past the file size limit raises a signal that would end
// the process; blocked on the log thread, the write fails with EPIPE or EFBIG instead.
void blockWriteSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

Log& Log::openShared(const std::filesystem::path& folder) {
    // Never destroyed: other threads may write until the very end; the app flushes at exit.
    static Log* const log = new Log(defaultPath(AppInfo::bundleName, folder), defaultMaxFileBytes, defaultRotatedFiles,
                                    LogRedactor::shared(), true);
    return *log;
}

Log::Log(std::filesystem::path file, std::size_t maxFileBytes, int rotatedFiles, LogRedactor& redactor, bool echo)
    : path_(std::move(file)), redactor_(redactor), echo_(echo) {
    // The file is opened on the log thread so that all file work runs with the signals
    // blocked, but the constructor still returns only once it is open.
    std::promise<void> opened;
    thread_ = std::thread([&, this] {
        pthread_setname_np(pthread_self(), "PivoraPoC.log");
        blockWriteSignals();
        file_.emplace(path_, maxFileBytes, rotatedFiles);
        opened.set_value();
        run();
    });
    opened.get_future().wait();
}

Log::~Log() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Log::write(std::string_view message) {
    const Time now = std::chrono::system_clock::now();
    post([this, now, text = std::string(message)] { writeLine(now, text); });
}

std::vector<std::string> Log::recent() {
    std::promise<std::vector<std::string>> lines;
    post([&] { lines.set_value({recentLines_.begin(), recentLines_.end()}); });
    return lines.get_future().get();
}

void Log::flush() {
    std::promise<void> done;
    post([&] {
        if (echo_) std::fflush(stdout);
        done.set_value();
    });
    done.get_future().wait();
}

void Log::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void Log::writeLine(Time time, std::string_view message) {
    std::string line = clockText(time);
    line += ' ';
    line += redactor_.sanitize(validUtf8(message));
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    file_->append(line);
    recentLines_.push_back(std::move(line));
    if (recentLines_.size() > recentCapacity) recentLines_.pop_front();
}

void Log::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::vector<Task> batch;
        batch.swap(queue_);
        lock.unlock();
        for (Task& task : batch) task();
        // One flush per batch keeps stdout current without a system call per line.
        if (echo_) std::fflush(stdout);
        lock.lock();
    }
}

std::filesystem::path Log::defaultPath(std::optional<std::string> bundleName, const std::filesystem::path& folder) {
    const bool usable = bundleName.has_value() && isUsableStem(*bundleName);
    return folder / ((usable ? *bundleName : std::string(fallbackStem)) + ".log");
}

}  // namespace pivora

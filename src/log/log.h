// The process-wide diagnostic log. Any thread hands it a message; its own thread stamps,
// redacts, prints and files the line and keeps the last few for the diagnostics menu.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log/log_redactor.h"
#include "log/rotating_log_file.h"

namespace pivora {

class Log {
public:
    static constexpr std::size_t recentCapacity = 30;
    static constexpr std::size_t defaultMaxFileBytes = 2 * 1024 * 1024;
    static constexpr int defaultRotatedFiles = 2;

    // The log of the program: defaultPath(bundle name, `folder`), 2 MiB, two older
    // generations, the shared redactor, echoed to stdout. Created by the first call, which
    // opens the file; later calls return it as it is. Never destroyed.
    static Log& openShared(const std::filesystem::path& folder);

    // Opens `file` before returning (a failure costs file lines only) and starts the log
    // thread. `redactor` must outlive the log.
    Log(std::filesystem::path file, std::size_t maxFileBytes, int rotatedFiles, LogRedactor& redactor, bool echo);
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    ~Log();  // writes every line handed over, then stops the thread

    // Hands a message over and returns at once; the line carries the local time of this call.
    // Any thread; never fails.
    void write(std::string_view message);

    // The last lines written, oldest first, at most recentCapacity; waits for every line
    // handed over before the call. Not from the log thread.
    std::vector<std::string> recent();

    // Waits until every line handed over before the call is on stdout and in the file.
    // Not from the log thread.
    void flush();

    const std::filesystem::path& path() const { return path_; }

    // `folder`/<bundle name>.log when the name is 1 to 64 of [A-Za-z0-9._-] starting with a
    // letter or digit, else `folder`/PivoraPoC.log.
    static std::filesystem::path defaultPath(std::optional<std::string> bundleName,
                                             const std::filesystem::path& folder);

private:
    using Task = std::function<void()>;
    using Time = std::chrono::system_clock::time_point;

    void post(Task task);
    void writeLine(Time time, std::string_view message);
    void run();

    const std::filesystem::path path_;
    LogRedactor& redactor_;
    const bool echo_;
    // Owned by the log thread.
    std::optional<RotatingLogFile> file_;
    std::deque<std::string> recentLines_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pivora

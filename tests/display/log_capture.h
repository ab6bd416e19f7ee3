// A private log in a fresh temporary folder, so a test can read back the messages it caused.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "log/log.h"
#include "log/log_redactor.h"

namespace pivora {

class LogCapture {
public:
    LogCapture() : folder_(makeFolder()), log_(file(), Log::defaultMaxFileBytes, 0, redactor_, false) {}
    ~LogCapture() {
        if (!folder_) return;
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    Log& log() { return log_; }

    // Every message written so far, oldest first, without its time stamp.
    std::vector<std::string> messages() {
        std::vector<std::string> result;
        for (const std::string& line : log_.recent()) result.push_back(line.substr(line.find(' ') + 1));
        return result;
    }

private:
    static std::optional<std::filesystem::path> makeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "display-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return std::nullopt;
        return std::filesystem::path(pattern);
    }
    // Without a folder the log keeps its lines in memory only.
    std::filesystem::path file() const { return folder_ ? *folder_ / "test.log" : std::filesystem::path(); }

    std::optional<std::filesystem::path> folder_;
    LogRedactor redactor_;
    Log log_;
};

}  // namespace pivora

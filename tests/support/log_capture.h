// A private log in a fresh temporary folder, so a test can read back the messages it caused.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "log/log.h"
#include "log/log_redactor.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace pivora {

class LogCapture {
public:
    LogCapture() : log_(folder_.path() / "test.log", Log::defaultMaxFileBytes, 0, redactor_, false) {}
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    Log& log() { return log_; }

    // The last messages written (at most Log::recentCapacity), oldest first, without their
    // time stamps.
    std::vector<std::string> messages() { return messagesOf(log_.recent()); }

private:
    TempFolder folder_;  // outlives the log, which writes into it
    LogRedactor redactor_;
    Log log_;
};

}  // namespace pivora

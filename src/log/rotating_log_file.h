// The log's file: a policy header first, lines appended whole, rotation into numbered older
// generations, an older header-less file set aside, and a retry cadence after failures.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pivora {

class RotatingLogFile {
public:
    static constexpr std::string_view header = "# Pivora log — LOG_POLICY_V1 (window titles are not recorded)";
    // A line with its line feed longer than this is cut.
    static constexpr std::size_t maxLineBytes = 16384;
    static constexpr std::size_t cutLineBytes = 16320;
    // Lines dropped after a failure before the file is opened again (the last one retries).
    static constexpr int retryAfterLines = 200;

    // Opens (and if need be creates) the file at once; a failure only starts the retry
    // countdown. `generations` older files are kept as "<stem>.1<ext>", "<stem>.2<ext>", ...
    RotatingLogFile(std::filesystem::path path, std::size_t maxBytes, int generations);
    RotatingLogFile(const RotatingLogFile&) = delete;
    RotatingLogFile& operator=(const RotatingLogFile&) = delete;
    ~RotatingLogFile();

    // Writes one line (valid UTF-8, without its line feed) whole, or drops it while the file
    // is failed. Rotates first when the line would take the file past its size.
    void append(std::string_view line);

    // "open: ...", "rotate: ..." or "write: ..." with the system's error text, from the last
    // failure; empty once the file opened again.
    const std::optional<std::string>& lastError() const { return lastError_; }

private:
    void open();
    // Steps of open(); each returns the error text, empty on success.
    std::string setAsideWithoutHeader();
    std::string preserveLegacy() const;
    std::string createWithHeader();
    std::string openForAppend();

    void rotate();
    void fail(std::string message);
    void closeHandle();
    std::filesystem::path sibling(std::string_view infix) const;

    const std::filesystem::path path_;
    const std::size_t maxBytes_;
    const int generations_;
    int handle_ = -1;
    std::size_t size_ = 0;
    int retryCountdown_ = 0;
    std::optional<std::string> lastError_;
};

}  // namespace pivora

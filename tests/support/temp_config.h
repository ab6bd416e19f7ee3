// A fresh configuration folder with a private log, removed afterwards, so a test can read
// back the defaults file and the log lines it caused.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/log.h"
#include "log/log_redactor.h"

namespace pivora {

class TempConfig {
public:
    TempConfig() : folder_(makeFolder()), log_(folder_ / "test.log", Log::defaultMaxFileBytes, 0, redactor_, false) {}
    ~TempConfig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Where the defaults live: a folder the program has to create.
    std::filesystem::path defaultsFile() const { return folder_ / "config" / "ostrel" / "defaults.json"; }
    Log& log() { return log_; }

    // Every message written so far, oldest first, without its time stamp.
    std::vector<std::string> messages() {
        std::vector<std::string> result;
        for (const std::string& line : log_.recent()) result.push_back(line.substr(line.find(' ') + 1));
        return result;
    }

    // Puts `text` in the defaults file, creating its folder.
    void writeDefaults(const std::string& text) const {
        std::filesystem::create_directories(defaultsFile().parent_path());
        std::ofstream(defaultsFile()) << text;
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static unsigned mode(const std::filesystem::path& path) {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    // File names in `folder`, sorted.
    static std::vector<std::string> names(const std::filesystem::path& folder) {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) result.push_back(entry.path().filename());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    static std::filesystem::path makeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "settings-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
        return pattern;
    }

    std::filesystem::path folder_;
    LogRedactor redactor_;
    Log log_;
};

}  // namespace pivora

// A fresh configuration folder with a private log, removed afterwards, so a test can read
// back the defaults file and the log lines it caused.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/log_capture.h"

namespace pivora {

class TempConfig : public LogCapture {
public:
    // Where the defaults live: a folder the program has to create.
    std::filesystem::path defaultsFile() const { return folder() / "config" / "ostrel" / "defaults.json"; }

    // Puts `text` in the defaults file, creating its folder.
    void writeDefaults(const std::string& text) const {
        std::filesystem::create_directories(defaultsFile().parent_path());
        std::ofstream(defaultsFile()) << text;
    }
};

}  // namespace pivora

// A program that saves the defaults file named by $PIVORA_SAVER_FILE in a loop until it is
// killed; its log goes two folders up. It goes on from the count the file holds, and prints
// each count to standard output before saving it: so the count in the file is the last
// printed or the one before.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "counted_document.h"
#include "defaults_saver.h"
#include "desktop/linux/json_file_defaults.h"
#include "log/log.h"
#include "log/log_redactor.h"

int main() {
    using namespace pivora;
    const char* file = std::getenv("PIVORA_SAVER_FILE");
    if (file == nullptr) return 2;
    const std::filesystem::path path(file);
    LogRedactor redactor;
    Log log(path.parent_path().parent_path() / "saver.log", Log::defaultMaxFileBytes, 0, redactor, false);
    JsonFileDefaults defaults(path, log);
    const std::optional<std::string> saved = defaults.getString(saverKey);
    std::int64_t count = saved ? countOf(*saved, saverCopies).value_or(-2) + 1 : 0;
    if (count < 0) return 3;  // a document this program did not write
    for (;; ++count) {
        const std::string line = std::to_string(count) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
        defaults.setString(saverKey, countedDocument(count, saverCopies));
    }
}

// The messages of log lines. Each line the log writes is "HH:MM:SS.mmm message"; tests
// compare the messages, whose time stamps vary from run to run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace pivora {

// Whether `line` starts with a time stamp; the header of a log file does not.
inline bool isStamped(const std::string& line) {
    return line.size() >= 13 && line[2] == ':' && line[5] == ':' && line[8] == '.' && line[12] == ' ';
}

// The line without its time stamp.
inline std::string messageOf(const std::string& line) { return line.substr(13); }

// The messages of the stamped lines, in order (Log::recent() gives only those).
inline std::vector<std::string> messagesOf(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        if (isStamped(line)) messages.push_back(messageOf(line));
    }
    return messages;
}

// Every message in a log file, oldest first; nothing when there is no file.
inline std::vector<std::string> messagesInFile(const std::filesystem::path& file) {
    return messagesOf(linesOf(readFile(file)));
}

// The messages that begin with `prefix`, in order.
inline std::vector<std::string> startingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    std::vector<std::string> found;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(found),
                 [&](const std::string& message) { return message.starts_with(prefix); });
    return found;
}

// `messages` without the first `count`, those a test has looked at already.
inline std::vector<std::string> withoutFirst(const std::vector<std::string>& messages, std::size_t count) {
    return {messages.begin() + static_cast<std::ptrdiff_t>(std::min(count, messages.size())), messages.end()};
}

}  // namespace pivora

// The messages of log lines. Each line the log writes is "HH:MM:SS.mmm message"; tests
// compare the messages, whose time stamps vary from run to run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

// The messages of a log file that grows, each byte read once: a test that waits on a line
// reads only what was written since it last looked. A file that shrank (written anew) is
// read again from its start.
class LogFollower {
public:
    explicit LogFollower(std::filesystem::path file) : file_(std::move(file)) {}

    // Every message in the file so far, oldest first.
    const std::vector<std::string>& messages() {
        std::ifstream in(file_, std::ios::binary);
        if (!in) return messages_;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < read_) {
            read_ = 0;
            partial_.clear();
            messages_.clear();
        }
        in.seekg(read_);
        std::string added(static_cast<std::size_t>(size - read_), '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        added.resize(static_cast<std::size_t>(in.gcount()));
        read_ += static_cast<std::streamoff>(added.size());
        partial_ += added;
        // Only whole lines: the program may be writing the last one.
        const std::size_t end = partial_.rfind('\n');
        if (end == std::string::npos) return messages_;
        for (const std::string& message : messagesOf(linesOf(partial_.substr(0, end + 1)))) {
            messages_.push_back(message);
        }
        partial_.erase(0, end + 1);
        return messages_;
    }

private:
    std::filesystem::path file_;
    std::streamoff read_ = 0;
    std::string partial_;
    std::vector<std::string> messages_;
};

}  // namespace pivora

// Runs pivora_test_client as a child process on $DISPLAY and talks to it over pipes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pivora {

class TestClientProcess {
public:
    // Starts the client; pid() is 0 when that failed.
    TestClientProcess();
    // The same from a copy of the client's executable at `program`.
    explicit TestClientProcess(const std::string& program);
    TestClientProcess(const TestClientProcess&) = delete;
    TestClientProcess& operator=(const TestClientProcess&) = delete;
    // Asks it to quit and reaps it (killing it when it does not go in time).
    ~TestClientProcess();

    std::int32_t pid() const { return pid_; }

    // One command, one answer line; "error timeout" when none came within `timeout`,
    // "error client gone" when the client ended.
    std::string send(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // The window number of an "ok <xid>" answer.
    static std::optional<std::uint32_t> windowOf(const std::string& answer);

    // send() for commands that answer with a window: its number, or nothing.
    std::optional<std::uint32_t> window(const std::string& command);

private:
    pid_t pid_ = 0;
    int toClient_ = -1;
    int fromClient_ = -1;
    std::string buffered_;
};

}  // namespace pivora

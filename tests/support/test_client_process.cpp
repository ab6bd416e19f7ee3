// Spawning the test client and a bounded wait for each answer.
#include "test_client_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "spawned_program.h"

// Starts the client program with a pipe to its stdin and another from its stdout, then trades one
// command line for one answer line. The constructor leaves the process id at 0 unless everything
// succeeded, and sending and destruction both check that first. Bytes read past an answer stay
// buffered for the next call, so commands and answers pair up by order alone.
extern char** environ;

namespace pivora {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TestClientProcess::TestClientProcess() : TestClientProcess(PIVORA_TEST_CLIENT_PATH) {}

TestClientProcess::TestClientProcess(const std::string& program) {
    // Writing to a client that died must fail send(), not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps only its stdin and stdout. If it
    // inherited the write end of its own input, it would never see end of file there.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        return;
    }
    // Set only now, so a pid_ of 0 also means that there are no descriptors to close.
    pid_ = child;
    toClient_ = input[1];
    fromClient_ = output[0];
}

TestClientProcess::~TestClientProcess() {
    if (pid_ == 0) return;
    send("quit", std::chrono::seconds(2));
    ::close(toClient_);
    ::close(fromClient_);
    // The pipes are closed before this wait, so a client that missed "quit" still finds its input
    // ended.
    SpawnedProgram client{pid_, static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0))};
    if (!waitForExit(client, std::chrono::seconds(2))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        if (client.pidfd >= 0) ::close(client.pidfd);
    }
}

std::string TestClientProcess::send(const std::string& command, std::chrono::milliseconds timeout) {
    if (pid_ == 0) return "error client gone";
    const std::string line = command + "\n";
    if (::write(toClient_, line.data(), line.size()) != ssize_t(line.size())) return "error client gone";
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
            std::string answer = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return "error timeout";
        pollfd descriptor{fromClient_, POLLIN, 0};
        // The cast to milliseconds rounds down, so one is added to keep poll from waking just
        // before the deadline.
        const int ready = ::poll(&descriptor, 1, int(left.count()) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(fromClient_, chunk, sizeof chunk);
        // Zero is end of file: the client has closed its stdout.
        if (got <= 0) return "error client gone";
        buffered_.append(chunk, std::size_t(got));
    }
}

std::optional<std::uint32_t> TestClientProcess::windowOf(const std::string& answer) {
    if (answer.rfind("ok ", 0) != 0) return std::nullopt;
    std::uint32_t window = 0;
    const char* begin = answer.data() + 3;
    const char* end = answer.data() + answer.size();
    const auto [ptr, error] = std::from_chars(begin, end, window);
    // The whole rest must be a number that fits 32 bits: "ok 42" gives 42, while "ok 42x", "ok 0"
    // and a bare "ok" give nothing.
    if (error != std::errc() || ptr != end || window == 0) return std::nullopt;
    return window;
}

std::optional<std::uint32_t> TestClientProcess::window(const std::string& command) { return windowOf(send(command)); }

}  // namespace pivora

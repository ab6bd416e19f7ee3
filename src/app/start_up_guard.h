// The program's start, until its event loop runs: an X server that goes away meanwhile ends
// it at once with status 1 and one clear line, whatever the start was doing. Without it Qt
// ends such a start by a fatal error (an abort), it crashes on the replies that never came,
// or it waits for ever in a call the server's end leaves unanswered, holding the
// single-instance lock.
#pragma once

#include <atomic>
#include <functional>

namespace pivora {

class StartUpGuard {
public:
    // `end` tells of the lost display (a log line, say); it runs once, on the thread that
    // noticed, and the process ends with status 1 after it. One guard at a time.
    explicit StartUpGuard(std::function<void()> end);
    StartUpGuard(const StartUpGuard&) = delete;
    StartUpGuard& operator=(const StartUpGuard&) = delete;
    ~StartUpGuard();

    // Any thread: the connection to the X server has ended. During the start, the process
    // ends; once handed over, nothing happens here.
    void displayLost();

    // The event loop is about to run: the ordered stop at a lost display takes over.
    void handOver();

    // While the start runs, a crash or an abort (Qt's fatal error) first waits this long for
    // the news of a lost display, which ends the process instead.
    static constexpr int waitForNewsMilliseconds = 2000;

private:
    enum Phase : int { starting, ending, handedOver };
    std::atomic<int> phase_{starting};
    std::function<void()> end_;
};

}  // namespace pivora

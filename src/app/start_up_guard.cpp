// The start's guard: the lost display's end, and the handlers that turn a crash, an abort or
// an exit() caused by the lost display into that end while the start runs.
#include "app/start_up_guard.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

namespace pivora {
namespace {

// The guard of this process; the handlers reach it here.
std::atomic<StartUpGuard*> current{nullptr};
// Whether the display was seen lost; then the noticing thread ends the process.
std::atomic<bool> lost{false};

constexpr int guardedSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previous[std::size(guardedSignals)];

// Async-signal-safe: sleeps in steps until the display is seen lost or the wait is over.
bool lostWithinWait() {
    const timespec step{0, 10'000'000};
    for (int waited = 0; waited < StartUpGuard::waitForNewsMilliseconds; waited += 10) {
        if (lost.load()) return true;
        ::nanosleep(&step, nullptr);
    }
    return lost.load();
}

// The thread that noticed the loss ends the process; this one waits for it.
[[noreturn]] void waitForTheEnd() {
    for (;;) ::pause();
}

extern "C" void onFault(int signal) {
    if (current.load() && lostWithinWait()) waitForTheEnd();
    // Not ours: the signal's own end, with its core dump. The handler was reset at entry.
    ::raise(signal);
}

extern "C" void atExit() {
    // Qt's exit(1) at a broken connection; static destructors would run under the start.
    if (current.load() && lostWithinWait()) waitForTheEnd();
}

bool atExitRegistered = false;

}  // namespace

StartUpGuard::StartUpGuard(std::function<void()> end) : end_(std::move(end)) {
    current = this;
    for (std::size_t i = 0; i < std::size(guardedSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onFault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(guardedSignals[i], &action, &previous[i]);
    }
    if (!atExitRegistered) atExitRegistered = std::atexit(atExit) == 0;
}

StartUpGuard::~StartUpGuard() { handOver(); }

void StartUpGuard::displayLost() {
    int expected = starting;
    if (!phase_.compare_exchange_strong(expected, ending)) return;
    lost = true;
    end_();
    ::_exit(1);
}

void StartUpGuard::handOver() {
    int expected = starting;
    if (!phase_.compare_exchange_strong(expected, handedOver)) {
        // The loss was noticed first: its thread is ending the process.
        if (expected == ending) waitForTheEnd();
        return;
    }
    current = nullptr;
    for (std::size_t i = 0; i < std::size(guardedSignals); ++i) ::sigaction(guardedSignals[i], &previous[i], nullptr);
}

}  // namespace pivora

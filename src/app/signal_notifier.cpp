// The self-pipe behind SignalNotifier.
#include "app/signal_notifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace pivora {
namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};

// The pipe's write end, for the handler; -1 while no notifier is installed.
std::atomic<int> writeEnd{-1};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const int descriptor = writeEnd.load();
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up for the main thread; losing this byte is fine.
    if (descriptor >= 0) [[maybe_unused]]
        const auto written = ::write(descriptor, &number, 1);
    errno = saved;
}

void setDisposition(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

SignalNotifier::SignalNotifier(Handler handler) : handler_(std::move(handler)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readPending(); });
    writeEnd.store(pipe_[1]);
    setDisposition(onSignal);
}

SignalNotifier::~SignalNotifier() {
    if (!active()) return;
    setDisposition(SIG_DFL);
    writeEnd.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

const char* SignalNotifier::name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        default: return "another signal";
    }
}

void SignalNotifier::readPending() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipe_[0], numbers, sizeof numbers);
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) handler_(numbers[i]);
    }
}

}  // namespace pivora

// SIGTERM and SIGINT as calls on the main thread: the signal handler only writes the
// signal's number into a pipe, whose other end a QSocketNotifier reads in Qt's event loop.
// One at a time per process; main thread.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace pivora {

class SignalNotifier {
public:
    using Handler = std::function<void(int signal)>;

    // Installs the handler for SIGTERM and SIGINT. Without a pipe the signals keep their
    // default action (the process ends at once); active() then says so.
    explicit SignalNotifier(Handler handler);
    SignalNotifier(const SignalNotifier&) = delete;
    SignalNotifier& operator=(const SignalNotifier&) = delete;
    // Gives both signals their default action back.
    ~SignalNotifier();

    bool active() const { return notifier_ != nullptr; }

    // "SIGTERM" or "SIGINT"; "another signal" for any other.
    static const char* name(int signal);

private:
    void readPending();

    Handler handler_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pivora

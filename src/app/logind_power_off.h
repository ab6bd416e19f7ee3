// The system's power-off notice from logind over D-Bus, and the delay inhibitor that holds the
// shutdown back until the work for it is done.
#pragma once

#include <functional>
#include <string>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace pivora {

class Log;

// Lives on the main thread, whose event loop delivers logind's signals and the replies.
class LogindPowerOff final : public QObject {
    Q_OBJECT

public:
    // `bus` is the system bus in the program, a private one in tests.
    LogindPowerOff(Log& log, QDBusConnection bus);

    // Runs on the main thread when the system is about to power off or restart. `done`, from
    // any thread, lets the system go on; logind waits for it up to its InhibitDelayMaxSec.
    // Unset: the system goes on at once.
    std::function<void(std::function<void()> done)> onPowerOff;

    // Takes the delay and listens for the notice. Without a bus or without logind one log line
    // says so and nothing else happens; when logind refuses the delay, a log line says so and
    // the notice is still handled.
    void start();

private Q_SLOTS:
    void prepareForShutdown(bool starting);

private:
    void takeDelay();
    void delayTaken(const QDBusUnixFileDescriptor& delay);
    void delayRefused(const QDBusError& error);
    // The one line of a start without logind.
    void unreachableLine(const std::string& reason);
    void releaseDelay(quint64 notice);
    // The `done` handed out with notice number `notice`.
    std::function<void()> doneFor(quint64 notice);
    bool listen(bool on);

    Log& log_;
    QDBusConnection bus_;
    // Open while it holds the shutdown back; logind lets go once every copy is closed.
    QDBusUnixFileDescriptor delay_;
    bool taking_ = false;
    bool granted_ = false;  // a delay was taken once
    // Counts the notices, shutdowns and cancellations alike, so that a late `done` of an
    // earlier one leaves the delay taken since alone.
    quint64 notices_ = 0;
};

}  // namespace pivora

// logind's Manager: Inhibit("shutdown", …, "delay") hands out a descriptor that holds a
// shutdown back while it is open, and PrepareForShutdown(true) tells that one is coming;
// PrepareForShutdown(false) follows when it was cancelled.
#include "app/logind_power_off.h"

#include <string>
#include <utility>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "app_info.h"
#include "log/log.h"

namespace pivora {
namespace {

const char* const service = "org.freedesktop.login1";
const char* const path = "/org/freedesktop/login1";
const char* const manager = "org.freedesktop.login1.Manager";

// Errors that say no logind answers on the bus, as opposed to one that refused.
bool unreachable(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
        case QDBusError::ServiceUnknown:
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod: return true;
        default: return false;
    }
}

std::string reasonOf(const QDBusError& error) {
    if (!error.message().isEmpty()) return error.message().toStdString();
    return error.name().isEmpty() ? "no reason given" : error.name().toStdString();
}

}  // namespace

LogindPowerOff::LogindPowerOff(Log& log, QDBusConnection bus) : log_(log), bus_(std::move(bus)) {}

void LogindPowerOff::start() {
    if (!bus_.isConnected()) return unreachableLine(reasonOf(bus_.lastError()));
    // Listening before the delay is granted, so that no notice falls between the two.
    if (!listen(true)) return unreachableLine(reasonOf(bus_.lastError()));
    takeDelay();
}

bool LogindPowerOff::listen(bool on) {
    const QString signal = QStringLiteral("PrepareForShutdown");
    const char* const slot = SLOT(prepareForShutdown(bool));
    return on ? bus_.connect(service, path, manager, signal, this, slot)
              : bus_.disconnect(service, path, manager, signal, this, slot);
}

void LogindPowerOff::takeDelay() {
    if (taking_ || delay_.isValid()) return;
    taking_ = true;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("shutdown") << QString::fromUtf8(AppInfo::bundleName)
            << QStringLiteral("Keeps the saved window layout") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        taking_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError() || !reply.value().isValid()) {
            delayRefused(reply.error());
        } else {
            delayTaken(reply.value());
        }
    });
}

void LogindPowerOff::delayTaken(const QDBusUnixFileDescriptor& delay) {
    delay_ = delay;
    granted_ = true;
    log_.write("POWER OFF: shutdown delay taken");
}

void LogindPowerOff::delayRefused(const QDBusError& error) {
    if (granted_) {
        log_.write("POWER OFF: could not take the shutdown delay again (" + reasonOf(error) + ")");
    } else if (unreachable(error)) {
        listen(false);
        unreachableLine(reasonOf(error));
    } else {
        // The notice still comes, and saving still pauses for it, but maybe too late.
        log_.write("POWER OFF: logind refused the shutdown delay — the shutdown will not wait for saving to pause (" +
                   reasonOf(error) + ")");
    }
}

void LogindPowerOff::unreachableLine(const std::string& reason) {
    log_.write("POWER OFF: logind not reachable — saving is not paused at shutdown (" + reason + ")");
}

void LogindPowerOff::prepareForShutdown(bool starting) {
    ++notices_;
    if (!starting) {
        takeDelay();  // cancelled: hold the next one back as well
        return;
    }
    if (!onPowerOff) {
        releaseDelay(notices_);
        return;
    }
    onPowerOff(doneFor(notices_));
}

std::function<void()> LogindPowerOff::doneFor(quint64 notice) {
    return [self = QPointer<LogindPowerOff>(this), notice] {
        // Any thread: the delay belongs to the main thread, which may have let this go since.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [self, notice] {
                    if (self) self->releaseDelay(notice);
                },
                Qt::QueuedConnection);
        }
    };
}

void LogindPowerOff::releaseDelay(quint64 notice) {
    if (notice != notices_ || !delay_.isValid()) return;
    delay_ = QDBusUnixFileDescriptor();
    log_.write("POWER OFF: shutdown delay released");
}

}  // namespace pivora

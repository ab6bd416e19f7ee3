// Tells when the screens changed: one was added or removed, the primary one changed, or one
// moved, was resized or had its free area changed (a panel appeared, say). Qt follows the X
// server's RandR and work-area notifications; the display model then reads the displays
// again through the desktop layer. Main thread, with a QGuiApplication.
#pragma once

#include <functional>

#include <QObject>

class QScreen;

namespace pivora {

class ScreenWatch {
public:
    explicit ScreenWatch(std::function<void()> changed);
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

private:
    void watch(QScreen* screen);

    std::function<void()> changed_;
    QObject context_;  // owns the connections: none outlives the watch
};

}  // namespace pivora

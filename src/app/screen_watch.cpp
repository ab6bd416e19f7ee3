// Qt's screen signals, gathered into one callback.
#include "app/screen_watch.h"

#include <QGuiApplication>
#include <QScreen>

namespace pivora {

ScreenWatch::ScreenWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    const auto notify = [this] { changed_(); };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_, [this, notify](QScreen* screen) {
        watch(screen);
        notify();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, notify);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, notify);
}

void ScreenWatch::watch(QScreen* screen) {
    const auto notify = [this] { changed_(); };
    QObject::connect(screen, &QScreen::geometryChanged, &context_, notify);
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context_, notify);
}

}  // namespace pivora

// From the desktop's pixels to Qt's device-independent window coordinates.
#include "overlay/overlay_geometry.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

namespace pivora {
namespace {

QRectF nativeGeometry(const QScreen& screen) {
    const QRect logical = screen.geometry();
    return QRectF(logical.topLeft(), QSizeF(logical.size()) * screen.devicePixelRatio());
}

const QScreen* screenHolding(QPointF point) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (nativeGeometry(*screen).contains(point)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect qtGeometry(const Rect& global, const QRect& screenGeometry, qreal devicePixelRatio) {
    const QPointF origin = screenGeometry.topLeft();
    return QRectF(origin.x() + (global.x - origin.x()) / devicePixelRatio,
                  origin.y() + (global.y - origin.y()) / devicePixelRatio, global.width / devicePixelRatio,
                  global.height / devicePixelRatio)
        .toRect();
}

QRect qtGeometry(const Rect& global) {
    const Point centre = global.center();
    const QScreen* screen = screenHolding(QPointF(centre.x, centre.y));
    if (screen == nullptr) return qtGeometry(global, QRect(), 1);
    return qtGeometry(global, screen->geometry(), screen->devicePixelRatio());
}

}  // namespace pivora

// Root pixels and Qt's device-independent window coordinates.
#include "overlay/overlay_geometry.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

namespace pivora {
namespace {

const QScreen* screenHolding(Point global) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Compared in root pixels, because QScreen::geometry() has its size divided by the pixel
        // ratio: a screen 3840 pixels wide at ratio 2 reports 1920.
        if (rootGeometry(*screen).contains(global)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect qtGeometry(const Rect& global, const QRect& screenGeometry, qreal devicePixelRatio) {
    const QPointF origin = screenGeometry.topLeft();
    // Only the distance from the screen's corner is scaled. On a screen starting at x 1920 with
    // ratio 2, a global x of 2120 becomes 1920 + 200 / 2 = 2020. toRect() then rounds to whole
    // units.
    return QRectF(origin.x() + (global.x - origin.x()) / devicePixelRatio,
                  origin.y() + (global.y - origin.y()) / devicePixelRatio, global.width / devicePixelRatio,
                  global.height / devicePixelRatio)
        .toRect();
}

Rect rootGeometry(const QRectF& qt, const QRect& screenGeometry, qreal devicePixelRatio) {
    const QPointF origin = screenGeometry.topLeft();
    // The inverse, left unrounded: 2020 goes back to 1920 + 100 * 2 = 2120.
    return {origin.x() + (qt.x() - origin.x()) * devicePixelRatio,
            origin.y() + (qt.y() - origin.y()) * devicePixelRatio, qt.width() * devicePixelRatio,
            qt.height() * devicePixelRatio};
}

QRect qtGeometry(const Rect& global) {
    const QScreen* screen = screenHolding(global.center());
    // A null QRect has its corner at 0,0, so with ratio 1 the values change only by rounding.
    if (screen == nullptr) return qtGeometry(global, QRect(), 1);
    return qtGeometry(global, screen->geometry(), screen->devicePixelRatio());
}

QPoint qtPoint(Point global) { return qtGeometry(Rect{global.x, global.y, 0, 0}).topLeft(); }

Rect rootGeometry(const QRectF& qt, const QScreen& screen) {
    return rootGeometry(qt, screen.geometry(), screen.devicePixelRatio());
}

Rect rootGeometry(const QRectF& qt) {
    // screenAt() expects Qt's coordinates, which `qt` already has; screenHolding() would need root
    // pixels.
    const QScreen* screen = QGuiApplication::screenAt(qt.topLeft().toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return rootGeometry(qt, QRect(), 1);
    return rootGeometry(qt, *screen);
}

Rect rootGeometry(const QScreen& screen) { return rootGeometry(QRectF(screen.geometry()), screen); }

double scaleAt(Point global) {
    const QScreen* screen = screenHolding(global);
    return screen ? screen->devicePixelRatio() : 1;
}

}  // namespace pivora

// Between the desktop's global space (X root pixels, origin at the top left) and Qt's window
// coordinates: the one place that converts them.
#pragma once

#include <QPoint>
#include <QRect>

#include "desktop/geometry.h"

class QScreen;

namespace pivora {

// Qt keeps a screen's top-left corner in device pixels and divides distances from it by the
// screen's device pixel ratio. `screenGeometry` is QScreen::geometry().
QRect qtGeometry(const Rect& global, const QRect& screenGeometry, qreal devicePixelRatio);
Rect rootGeometry(const QRectF& qt, const QRect& screenGeometry, qreal devicePixelRatio);

// The same on the screen that holds the rectangle's centre (the point), else on the primary
// screen; unchanged when there is no screen at all.
QRect qtGeometry(const Rect& global);
QPoint qtPoint(Point global);

// A rectangle of Qt's coordinates on `screen`, the screen Qt placed it by (a window's own).
Rect rootGeometry(const QRectF& qt, const QScreen& screen);
// The same on the screen that holds its top-left corner in Qt's coordinates, else on the
// primary screen.
Rect rootGeometry(const QRectF& qt);
// The screen's whole area.
Rect rootGeometry(const QScreen& screen);

// Root pixels per point at a point of the root, on the screen holding it, else the primary
// screen's.
double scaleAt(Point global);

}  // namespace pivora

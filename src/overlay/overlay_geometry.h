// Where a rectangle of the desktop's global space (X root pixels, origin at the top left)
// lies in Qt's window coordinates.
#pragma once

#include <QRect>

#include "desktop/geometry.h"

namespace pivora {

// Qt keeps a screen's top-left corner in device pixels and divides distances from it by the
// screen's device pixel ratio. `screenGeometry` is QScreen::geometry().
QRect qtGeometry(const Rect& global, const QRect& screenGeometry, qreal devicePixelRatio);

// The same on the screen that holds the rectangle's centre, else on the primary screen;
// unchanged when there is no screen at all.
QRect qtGeometry(const Rect& global);

}  // namespace pivora

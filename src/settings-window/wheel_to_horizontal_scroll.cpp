// The strip's wheel turned sideways.
#include "settings-window/wheel_to_horizontal_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace pivora {
namespace {

// One notch of a classic wheel.
constexpr double angleUnitsPerLine = 120;

}  // namespace

WheelToHorizontalScroll::WheelToHorizontalScroll(QScrollArea& strip) : QObject(&strip), strip_(strip) {
    strip_.viewport()->installEventFilter(this);
}

bool WheelToHorizontalScroll::handle(const QWheelEvent& event) {
    if (!strip_.widget()) return false;
    // Trackpads and smooth-scrolling mice scroll the strip themselves.
    if (!event.pixelDelta().isNull() || event.phase() != Qt::NoScrollPhase) return false;
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event.buttons() != Qt::NoButton) return false;
    const QPoint delta = event.angleDelta();
    if (std::abs(delta.y()) <= std::abs(delta.x())) return false;
    if (!strip_.viewport()->rect().contains(event.position().toPoint())) return false;

    QScrollBar& bar = *strip_.horizontalScrollBar();
    const int overflow = std::max(bar.maximum(), 0);
    if (overflow > 0) {
        const int step = static_cast<int>(std::lround(std::abs(delta.y()) / angleUnitsPerLine * pointsPerLine));
        const bool forward = event.inverted() ? delta.y() > 0 : delta.y() < 0;
        bar.setValue(std::clamp(bar.value() + (forward ? step : -step), 0, overflow));
    }
    return true;
}

bool WheelToHorizontalScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_.viewport() || event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!handle(*wheel)) return false;
    wheel->accept();
    return true;
}

}  // namespace pivora

// The overlay window shared by the display flash and the switch highlight.
#include "overlay/overlay_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QTimer>

#include "overlay/click_through.h"

namespace pivora {
namespace {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

qreal innerRadius(const OverlayLook& look) { return std::max<qreal>(0, look.cornerRadius - look.borderWidth); }

QRectF inset(const QRectF& rect, qreal by) { return rect.adjusted(by, by, -by, -by); }

// The border lies inside the outline, its inner edge rounded by what is left of the radius.
QPainterPath borderPath(const QRectF& bounds, const OverlayLook& look) {
    QPainterPath path = roundedRect(bounds, look.cornerRadius);
    path.addPath(roundedRect(inset(bounds, look.borderWidth), innerRadius(look)));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QRegion regionOf(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

QRegion borderRegion(const QRectF& bounds, const OverlayLook& look) {
    return regionOf(roundedRect(bounds, look.cornerRadius))
        .subtracted(regionOf(roundedRect(inset(bounds, look.borderWidth), innerRadius(look))));
}

// A blurred edge seen from inside: concentric outlines whose opacity falls off as a
// Gaussian blur of the edge does, out to three standard deviations.
void paintGlow(QPainter& painter, const QRectF& bounds, const OverlayLook& look) {
    const int reach = static_cast<int>(std::ceil(3 * look.glowRadius));
    for (int step = 0; step < reach; ++step) {
        const qreal distance = step + 0.5;
        const qreal alpha = look.glowOpacity * 0.5 * std::erfc(distance / (look.glowRadius * std::sqrt(2.0)));
        QColor colour = look.colour;
        colour.setAlphaF(static_cast<float>(alpha));
        painter.setPen(QPen(colour, 1));
        const qreal radius = std::max<qreal>(0, look.glowCornerRadius - distance);
        painter.drawRoundedRect(inset(bounds, look.glowInset + distance), radius, radius);
    }
}

}  // namespace

OverlayPanel::OverlayPanel(const QString& objectName, const OverlayLook& look, const OverlayTiming& timing)
    : QWidget(nullptr, clickThroughFlags), look_(look), timing_(timing) {
    setObjectName(objectName);
    // Before the native window exists: it needs a visual with alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The common ease-out: quick at first, slowing towards the end.
    easeOut_.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));

    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(timing.fadeMs);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        if (composited_) update();
    });
    // A newer flash restarts the fade, and a stopped fade does not finish: a fade that
    // finishes belongs to the newest flash.
    connect(&fade_, &QVariantAnimation::finished, this, &OverlayPanel::orderOut);
}

void OverlayPanel::flash(const QRect& geometry, bool composited) {
    const unsigned token = ++token_;
    composited_ = composited;
    setGeometry(geometry);
    if (composited) {
        cutToWhole(*this);
    } else {
        // Without a compositor nothing blends: keep only the solid border.
        setMask(borderRegion(QRectF(QPointF(0, 0), geometry.size()), look_));
    }
    showing_ = true;
    showAsDecorativePanel(*this);

    fade_.stop();
    progress_ = 0;
    fade_.start();
    update();
    QTimer::singleShot(timing_.deadlineMs, this, [this, token] {
        if (token == token_) orderOut();
    });
}

qreal OverlayPanel::strength() const {
    if (progress_ < timing_.holdFraction) return 1;
    return 1 - easeOut_.valueForProgress((progress_ - timing_.holdFraction) / (1 - timing_.holdFraction));
}

void OverlayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!composited_) {
        // The mask is the border: filling all of it leaves no pixel of the mask unpainted,
        // which would show black where nothing blends it.
        painter.fillRect(rect(), look_.colour);
        return;
    }
    const QRectF bounds = rect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(strength());
    paintGlow(painter, bounds, look_);
    painter.fillPath(borderPath(bounds, look_), look_.colour);
}

void OverlayPanel::orderOut() {
    fade_.stop();
    showing_ = false;
    cutToNothing(*this);
}

}  // namespace pivora

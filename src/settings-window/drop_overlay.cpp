// The drop overlay's cells.
#include "settings-window/drop_overlay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"

namespace pivora {
namespace {

// Override-redirect, above everything, never focused and never hit by the pointer, so the
// drop reaches the window below.
constexpr Qt::WindowFlags overlayFlags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                         Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                         Qt::X11BypassWindowManagerHint;

constexpr qreal cellInset = 6;
constexpr qreal cornerRadius = 14;
constexpr qreal lineGap = 6;

QFont fontOf(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void drawShadowedText(QPainter& painter, const QPointF& baselineLeft, const QString& text, const QColor& colour) {
    painter.setPen(withAlpha(Qt::black, 0.45));
    painter.drawText(baselineLeft + QPointF(0, 1), text);
    painter.setPen(colour);
    painter.drawText(baselineLeft, text);
}

}  // namespace

DropOverlay::DropOverlay() : QWidget(nullptr, overlayFlags) {
    setObjectName("dropOverlay");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

std::string DropOverlay::title(const Cell& cell) { return cell.name + "枠に登録"; }

const char* DropOverlay::subtitle() { return "ここにウインドウをドロップ"; }

QRectF DropOverlay::local(const Cell& cell) const {
    // Distances in root pixels, at the scale of the screen the panel shows on.
    const double ratio = scaleAt(frame_.center());
    return QRectF((cell.frame.x - frame_.x) / ratio, (cell.frame.y - frame_.y) / ratio, cell.frame.width / ratio,
                  cell.frame.height / ratio)
        .adjusted(cellInset, cellInset, -cellInset, -cellInset);
}

void DropOverlay::show(const Rect& frame, std::vector<Cell> cells) {
    frame_ = frame;
    cells_ = std::move(cells);
    setGeometry(qtGeometry(frame));
    // Cut to the cells, so that without a compositor the space between them stays clear.
    QRegion shape;
    for (const Cell& cell : cells_) {
        QPainterPath path;
        path.addRoundedRect(local(cell).adjusted(-2, -2, 2, 2), cornerRadius, cornerRadius);
        shape += QRegion(path.toFillPolygon().toPolygon());
    }
    setMask(shape);
    update();
    QWidget::show();
    raise();
}

void DropOverlay::orderOut() {
    hide();
    setHighlight(std::nullopt);
}

void DropOverlay::setHighlight(std::optional<SlotID> slot) {
    if (slot == highlight_) return;
    highlight_ = slot;
    update();
}

void DropOverlay::paintEvent(QPaintEvent*) {
    if (cells_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool few = cells_.size() < 3;
    const QFont titleFont = fontOf(few ? 26 : 20, QFont::Bold);
    const QFont subtitleFont = fontOf(few ? 14 : 12, QFont::Medium);
    for (const Cell& cell : cells_) {
        const QRectF r = local(cell);
        const bool lit = highlight_ == cell.slot;
        QPainterPath path;
        path.addRoundedRect(r, cornerRadius, cornerRadius);
        painter.fillPath(path, lit ? withAlpha(Palette::navyActive, 0.95) : withAlpha(Palette::navy, 0.75));
        QPen border = lit ? QPen(Palette::accent, 2.5) : QPen(withAlpha(Qt::white, 0.45), 1.5);
        if (!lit) border.setDashPattern({10 / 1.5, 6 / 1.5});
        painter.setPen(border);
        painter.drawPath(path);

        const QString title = QString::fromStdString(DropOverlay::title(cell));
        const QString sub = QString::fromUtf8(subtitle());
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF subMetrics(subtitleFont);
        const qreal blockHeight = titleMetrics.height() + lineGap + subMetrics.height();
        const qreal top = r.center().y() - blockHeight / 2;
        painter.save();
        if (lit) {
            painter.translate(r.center());
            painter.scale(1.11, 1.11);
            painter.translate(-r.center());
        }
        painter.setFont(titleFont);
        drawShadowedText(painter,
                         {r.center().x() - titleMetrics.horizontalAdvance(title) / 2, top + titleMetrics.ascent()},
                         title, withAlpha(Qt::white, lit ? 1.0 : 0.92));
        painter.setFont(subtitleFont);
        drawShadowedText(painter,
                         {r.center().x() - subMetrics.horizontalAdvance(sub) / 2,
                          top + titleMetrics.height() + lineGap + subMetrics.ascent()},
                         sub, withAlpha(Qt::white, lit ? 0.85 : 0.65));
        painter.restore();
    }
}

}  // namespace pivora

// The shared list widgets.
#include "settings-window/row_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "overlay/palette.h"

namespace pivora {

// Holds the widgets, painting and layout helpers that the window's lists share. A row turns a left
// press followed by enough movement into one call of its drag closure; its three mouse handlers
// share one optional point, which a press sets and a started drag or a release clears. The helpers
// hand back widgets and layouts that the caller still has to fill or place.
DraggableRow::DraggableRow(std::function<void()> startDrag) : startDrag_(std::move(startDrag)) {}

void DraggableRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void DraggableRow::mouseMoveEvent(QMouseEvent* event) {
    // The distance counts from the press, not from the last move, so slow movement adds up: with a
    // start distance of 10, ending 6 across and 4 down is enough.
    if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the call, so that further moves of the same press, even ones delivered
        // while the closure runs, cannot start a second drag.
        pressedAt_.reset();
        startDrag_();
    }
}

void DraggableRow::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

MiddleElidedLabel::MiddleElidedLabel(const QString& text) : full_(text) {
    // The layout ignores the hint's width, so a long text cannot widen its row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
}

QSize MiddleElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()}; }

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Shortened at each paint against the current width, so a resize needs no stored text updated.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
}

void paintDropTarget(QWidget& target, const DropTargetLook& look, bool targeted, bool candidate) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 1 keeps the 2 wide pen, which is centred on the path, inside the widget.
    shape.addRoundedRect(QRectF(target.rect()).adjusted(1, 1, -1, -1), look.radius, look.radius);
    if (targeted) painter.fillPath(shape, withAlpha(Palette::accent, 0.1));
    painter.setPen(
        targeted    ? QPen(Palette::accent, 2)
        : candidate ? QPen(withAlpha(Palette::accent, 0.55), look.candidateWidth)
                    : QPen(withAlpha(target.palette().color(QPalette::WindowText), look.idleOpacity), look.idleWidth));
    painter.drawPath(shape);
}

QLabel* dragHandle() {
    auto* handle = new QLabel(QString::fromUtf8("≡"));
    handle->setObjectName("dragHandle");
    handle->setFixedWidth(12);
    handle->setForegroundRole(QPalette::PlaceholderText);
    return handle;
}

QHBoxLayout* listRowLine(QWidget& row, bool divided) {
    auto* outer = new QVBoxLayout(&row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(8, 5, 8, 5);
    line->setSpacing(6);
    outer->addLayout(line);
    if (divided) {
        auto* indent = new QHBoxLayout;
        // 26 is the line's left margin 8, the drag handle's width 12 and the spacing 6, so the
        // divider starts where the item after a handle does.
        indent->setContentsMargins(26, 0, 0, 0);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        divider->setForegroundRole(QPalette::Mid);
        indent->addWidget(divider);
        outer->addLayout(indent);
    }
    return line;
}

QVBoxLayout* scrollingList(QScrollArea& area, QWidget& content, const char* name, int spacing) {
    area.setObjectName(name);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setAcceptDrops(false);
    auto* layout = new QVBoxLayout(&content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The layout is set before this call, as QScrollArea needs for the content to show; the area
    // then owns the content.
    area.setWidget(&content);
    return layout;
}

}  // namespace pivora

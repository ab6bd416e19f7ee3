// The display chip and the outline it draws.
#include "settings-window/monitor_chip.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"
#include "settings-window/monitor_picker_model.h"
#include "settings-window/monitor_spring_load.h"

namespace pivora {
namespace {

constexpr const char* badgeText = "一時使用中";

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A rounded rectangle stroked inside its bounds.
QPainterPath inset(const QRectF& bounds, qreal lineWidth, qreal radius) {
    QPainterPath path;
    const qreal half = lineWidth / 2;
    path.addRoundedRect(bounds.adjusted(half, half, -half, -half), radius, radius);
    return path;
}

// A small text on a capsule.
class Badge final : public QWidget {
public:
    explicit Badge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName("temporaryMainBadge");
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        setFont(small);
        const QFontMetrics metrics(small);
        resize(metrics.horizontalAdvance(text_) + 10, metrics.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(secondary, 0.18));
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setPen(secondary);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    const QString text_;
};

QLabel* oneLine(const QString& text, const QFont& font, int width) {
    auto* label = new QLabel(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

// The display's outline to scale, centred in a square.
class MonitorShape final : public QWidget {
public:
    MonitorShape(Size size, int box) : size_(size) {
        setObjectName("monitorShape");
        setFixedSize(box, box);
    }

    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        const Size drawn = MonitorPickerModel::shapeSize(size_, width());
        const QRectF bounds((width() - drawn.width) / 2, (height() - drawn.height) / 2, drawn.width, drawn.height);
        const QPainterPath shape = inset(bounds, 1.5, 2);
        painter.fillPath(shape, selected_ ? withAlpha(Palette::accent, 0.25) : withAlpha(primary, 0.06));
        painter.setPen(QPen(selected_ ? Palette::accent : withAlpha(primary, 0.45), 1.5));
        painter.drawPath(shape);
    }

private:
    const Size size_;
    bool selected_ = false;
};

MonitorChip::MonitorChip(const MonitorInfo& monitor, MonitorSpringLoad& springLoad)
    : monitor_(monitor), springLoad_(springLoad) {
    setObjectName("monitorChip");
    setAccessibleName(qt(monitor.name));
    // Points are the interface's: pixels divided by the scale Qt draws at on that display.
    const double pixelsPerPoint = monitor.visibleFrame ? scaleAt(monitor.visibleFrame->center()) : 1;
    setToolTip(qt(MonitorPickerModel::tooltip(monitor, pixelsPerPoint)));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(contentWidth + 2 * 8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    name_ = new QLabel;
    QFont nameFont = font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 0.95);
    name_->setFont(nameFont);
    name_->setAlignment(Qt::AlignHCenter);
    name_->setObjectName("monitorName");
    layout->addWidget(name_);
    shape_ = new MonitorShape(monitor.size, shapeBox);
    layout->addWidget(shape_, 0, Qt::AlignHCenter);
    QFont captionFont = font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
    QLabel* detail = oneLine(qt(MonitorPickerModel::detail(monitor, pixelsPerPoint)), captionFont, contentWidth);
    detail->setObjectName("monitorDetail");
    detail->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(detail);

    badge_ = new Badge(QString::fromUtf8(badgeText), this);
    badge_->move(8 + contentWidth - badge_->width(), 6 + 22);
    setState(false, false);
}

void MonitorChip::setState(bool selected, bool temporaryMain) {
    selected_ = selected;
    QFont nameFont = name_->font();
    nameFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    name_->setFont(nameFont);
    name_->setText(QFontMetrics(nameFont).elidedText(qt(monitor_.name), Qt::ElideRight, contentWidth));
    shape_->setSelected(selected);
    badge_->setVisible(temporaryMain);
    update();
}

void MonitorChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = selected_ ? 1.5 : 1;
    const QPainterPath shape = inset(rect(), lineWidth, 10);
    if (selected_) painter.fillPath(shape, withAlpha(Palette::accent, 0.14));
    painter.setPen(
        QPen(selected_ ? Palette::accent : withAlpha(palette().color(QPalette::WindowText), 0.12), lineWidth));
    painter.drawPath(shape);
}

void MonitorChip::dragEnterEvent(QDragEnterEvent* event) {
    if (!springLoad_.validate(monitor_.id, event->mimeData()->hasText())) return event->ignore();
    event->acceptProposedAction();
    springLoad_.entered(monitor_.id);
}

void MonitorChip::dragMoveEvent(QDragMoveEvent* event) {
    if (!springLoad_.validate(monitor_.id, event->mimeData()->hasText())) return event->ignore();
    event->acceptProposedAction();
}

void MonitorChip::dragLeaveEvent(QDragLeaveEvent*) { springLoad_.exited(); }

// Letting go over a chip takes nothing, and the drag no longer rests on it.
void MonitorChip::dropEvent(QDropEvent* event) {
    event->ignore();
    springLoad_.exited();
}

}  // namespace pivora

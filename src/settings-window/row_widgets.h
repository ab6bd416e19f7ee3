// Widgets the settings window's lists share: a row that starts a drag, a label shortened in
// the middle, and the frame every drop target draws. Main thread.
#pragma once

#include <functional>
#include <optional>

#include <QLabel>
#include <QPoint>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QMouseEvent;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

// Starts its drag once the pointer moved far enough with the left button held.
class DraggableRow final : public QWidget {
public:
    explicit DraggableRow(std::function<void()> startDrag);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const std::function<void()> startDrag_;
    std::optional<QPoint> pressedAt_;
};

// One line, shortened in the middle to the width it is given; the whole text is its tooltip.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString full_;
};

// The rounded frame of a drop target: accent fill and border while a drag is over it, a
// faint accent border while a drag it would take is under way, else a quiet border.
struct DropTargetLook {
    qreal radius;
    qreal candidateWidth;
    qreal idleOpacity;
    qreal idleWidth;
};
void paintDropTarget(QWidget& target, const DropTargetLook& look, bool targeted, bool candidate);

// The grip a draggable row shows at its start.
QLabel* dragHandle();

// Lays `row` out as one line of a list and, unless it is the list's last, a divider below,
// indented past the row's leading mark. Returns the line to fill.
QHBoxLayout* listRowLine(QWidget& row, bool divided);

// Makes `content` the vertically scrolling list of `area`, as wide as the area; drops are left
// to the target around it. Returns the list's layout, without margins.
QVBoxLayout* scrollingList(QScrollArea& area, QWidget& content, const char* name, int spacing);

}  // namespace pivora

// Lets a plain mouse wheel scroll the display strip sideways: the strip only scrolls
// horizontally, and a wheel over it would otherwise scroll the whole window. Main thread.
#pragma once

#include <QObject>

class QScrollArea;
class QWheelEvent;

namespace pivora {

class WheelToHorizontalScroll final : public QObject {
    Q_OBJECT

public:
    static constexpr int pointsPerLine = 24;

    // Watches the strip's viewport, which every wheel event over the strip passes on its way
    // up; a child of the strip.
    explicit WheelToHorizontalScroll(QScrollArea& strip);

    // A vertical wheel with line steps, without modifiers or buttons, over the strip moves
    // the strip by 24 points a line, within its range. True when the event was such a wheel
    // and must go no further, also when everything fits and nothing moves.
    bool handle(const QWheelEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea& strip_;
};

}  // namespace pivora

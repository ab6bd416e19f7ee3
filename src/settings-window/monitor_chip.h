// One display's chip in the display picker: its name, its outline drawn to scale, its size
// and role, the badge of a stand-in main display. A click picks the display for editing; a
// drag resting on it spring-loads it. Main thread.
#pragma once

#include <string>

#include <QAbstractButton>

#include "display/monitor_info.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QPaintEvent;

namespace pivora {

class MonitorShape;
class MonitorSpringLoad;

class MonitorChip final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int contentWidth = 129;
    static constexpr int shapeBox = 32;

    // `springLoad` outlives the chip.
    MonitorChip(const MonitorInfo& monitor, MonitorSpringLoad& springLoad);

    const MonitorInfo& monitor() const { return monitor_; }
    bool selected() const { return selected_; }
    // In place, so that a drag resting on the chip keeps its target.
    void setState(bool selected, bool temporaryMain);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const MonitorInfo monitor_;
    MonitorSpringLoad& springLoad_;
    bool selected_ = false;
    QLabel* name_;
    MonitorShape* shape_;
    QWidget* badge_;
};

}  // namespace pivora

// The list of unregistered windows: the open windows of other applications that may still be
// registered, each dragged onto a slot card to register it there; a registered row dropped
// on the list is unregistered. Main thread; it renders again whenever the open windows or a
// drag marker change.
#pragma once

#include <vector>

#include <QFrame>

#include "settings-window/slot_drop_frame.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

struct OpenWindow;

class OpenWindowsSection final : public QFrame {
    Q_OBJECT

public:
    explicit OpenWindowsSection(SlotDropFrame::Services services);

    // The entries in list order.
    const std::vector<QWidget*>& entries() const { return entries_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void dimDraggedEntry();
    QWidget* makeEntry(const OpenWindow& window, bool last);
    void setTargeted(bool targeted);

    SlotDropFrame::Services services_;
    QLabel* count_;
    QScrollArea* list_;
    QVBoxLayout* entriesLayout_;
    QLabel* emptyMark_;
    std::vector<QWidget*> entries_;
    bool targeted_ = false;
};

}  // namespace pivora

// The hidden slots: one group per slot that no card shows (the edited display's slots beyond
// its layout, and occupied slots no active display shows), whose rows are reordered, moved
// and unregistered like a card's, and into which rows from the cards are parked. Main
// thread; each group renders again whenever the snapshot or a drag marker changes.
#pragma once

#include <vector>

#include <QFrame>

#include "settings-window/slot_drop_frame.h"

class QLabel;
class QEvent;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

class HiddenSlotGroup final : public SlotDropFrame {
    Q_OBJECT

public:
    HiddenSlotGroup(Services services, SlotKey slot);

protected:
    // Open windows are registered on the cards only.
    bool takesDrops() const override;
    bool candidate() const override;
    QRect insertionSpan() const override { return rect(); }

private:
    void rebuild();
    QWidget* makeRow(const SlotSnapshot::Item& item);

    QVBoxLayout* rowsLayout_;
    QLabel* emptyMark_;
};

class HiddenSlots final : public QFrame {
    Q_OBJECT

public:
    // `slots` in the order to list them; the list grows with its groups up to `maxListHeight`.
    HiddenSlots(const SlotDropFrame::Services& services, const std::vector<SlotKey>& slots, double maxListHeight);

    const std::vector<HiddenSlotGroup*>& groups() const { return groups_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitList();

    const double maxListHeight_;
    QScrollArea* list_;
    QWidget* content_;
    std::vector<HiddenSlotGroup*> groups_;
};

}  // namespace pivora

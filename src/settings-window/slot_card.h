// A slot card: the picture of one slot of the edited display, with a row per registered
// window (current mark, label, warnings, move control, unregister button), a drop target
// for rows and open-window entries dragged inside the window, and the line where a drop
// would land. Main thread; it renders again whenever the snapshot or a drag marker changes.
#pragma once

#include <vector>

#include "display/layout_preset.h"
#include "settings-window/slot_drop_frame.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pivora {

class SlotCard final : public SlotDropFrame {
    Q_OBJECT

public:
    enum class Style { column, compact, row };

    SlotCard(Services services, SlotKey key, Style style, LayoutPreset preset, bool preview);

    // "<name>枠", the name from the layout.
    QString title() const;

protected:
    bool takesDrops() const override { return !preview_; }
    bool candidate() const override;
    QRect insertionSpan() const override;

private:
    void rebuild();
    QWidget* makeRow(const SlotSnapshot::Item& item, bool last);

    const Style style_;
    const LayoutPreset preset_;
    const bool preview_;
    QVBoxLayout* rowsLayout_;
    QScrollArea* list_;
    QLabel* emptyMark_;
};

}  // namespace pivora

// The slot area: one slot card per cell of the edited display's layout, placed like the
// layout's cells and following the width of the window. Main thread.
#pragma once

#include <vector>

#include <QWidget>

#include "display/layout_preset.h"
#include "settings-window/slot_card.h"

class QResizeEvent;

namespace pivora {

class SlotArea final : public QWidget {
    Q_OBJECT

public:
    // Cards for `display` in `preset`; `preview` when the display is switched off.
    SlotArea(const SlotCard::Services& services, const std::string& display, LayoutPreset preset, bool preview);

    const std::vector<SlotCard*>& cards() const { return cards_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    const LayoutPreset preset_;
    std::vector<SlotCard*> cards_;
};

}  // namespace pivora

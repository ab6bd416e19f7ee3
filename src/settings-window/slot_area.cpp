// The slot area's cards.
#include "settings-window/slot_area.h"

#include <QResizeEvent>

#include "settings-window/slot_area_layout.h"

namespace pivora {

SlotArea::SlotArea(const SlotCard::Services& services, const std::string& display, LayoutPreset preset, bool preview)
    : preset_(preset) {
    setObjectName("slotArea");
    setFixedHeight(static_cast<int>(SlotAreaLayout::height));
    const std::vector<SlotAreaLayout::Card> layout = SlotAreaLayout::cards(preset, 600);
    for (std::size_t slot = 0; slot < layout.size(); ++slot) {
        auto* card =
            new SlotCard(services, {display, SlotID{static_cast<int>(slot)}}, layout[slot].style, preset, preview);
        card->setParent(this);
        cards_.push_back(card);
    }
    place();
}

QSize SlotArea::sizeHint() const { return {600, static_cast<int>(SlotAreaLayout::height)}; }

void SlotArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SlotArea::place() {
    const std::vector<SlotAreaLayout::Card> layout = SlotAreaLayout::cards(preset_, width());
    for (std::size_t slot = 0; slot < cards_.size() && slot < layout.size(); ++slot) {
        const Rect& frame = layout[slot].frame;
        cards_[slot]->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
    }
}

}  // namespace pivora

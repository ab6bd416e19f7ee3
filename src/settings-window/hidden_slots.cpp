// The hidden-slot list and its groups.
#include "settings-window/hidden_slots.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "settings-window/hidden_slot_list.h"
#include "settings-window/section_text.h"
#include "settings-window/ui_state.h"

namespace pivora {

HiddenSlotGroup::HiddenSlotGroup(Services services, SlotKey slot)
    : SlotDropFrame(std::move(services), std::move(slot),
                    {.radius = 8, .candidateWidth = 1, .idleOpacity = 0.08, .idleWidth = 1}, "hiddenSlotGroup"),
      rowsLayout_(new QVBoxLayout),
      emptyMark_(caption(QString::fromUtf8("空（行をここへドラッグすると移動・ウインドウは動きません）"))) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    QLabel* name = caption(QString::fromStdString(HiddenSlotList::groupName(key(), this->services().displays)));
    name->setObjectName("hiddenSlotGroupName");
    layout->addWidget(name);
    emptyMark_->setObjectName("hiddenSlotGroupEmptyMark");
    emptyMark_->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(emptyMark_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    layout->addLayout(rowsLayout_);
    QObject::connect(&this->services().ui, &UIState::snapshotChanged, this, [this] { rebuild(); });
    rebuild();
}

bool HiddenSlotGroup::takesDrops() const { return !services().ui.openDragID(); }

bool HiddenSlotGroup::candidate() const {
    const std::optional<SlotKey>& source = services().ui.rowDragSource();
    return source && *source != key();
}

void HiddenSlotGroup::rebuild() {
    const std::vector<SlotSnapshot::Item>& items = snapshotItems();
    std::vector<QWidget*> rows;
    for (const SlotSnapshot::Item& item : items) {
        rows.push_back(makeRow(item));
        rowsLayout_->addWidget(rows.back());
    }
    replaceRows(std::move(rows));
    emptyMark_->setVisible(items.empty());
    update();
}

QWidget* HiddenSlotGroup::makeRow(const SlotSnapshot::Item& item) {
    DraggableRow* row = makeDraggableRow(item.id);
    row->setObjectName("hiddenSlotRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(6);
    line->addWidget(dragHandle());
    auto* label = new MiddleElidedLabel(QString::fromStdString(item.label));
    label->setObjectName("hiddenSlotRowLabel");
    line->addWidget(label, 1);
    line->addWidget(makeMoveControl(item));
    line->addWidget(makeUnregisterButton(item));
    return row;
}

HiddenSlots::HiddenSlots(const SlotDropFrame::Services& services, const std::vector<SlotKey>& slots,
                         double maxListHeight)
    : maxListHeight_(maxListHeight), list_(new QScrollArea), content_(new QWidget) {
    setObjectName("hiddenSlots");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(headline(QString::fromUtf8("非表示の枠（いまは使われていない枠・登録は保持）")));
    QVBoxLayout* groups = scrollingList(*list_, *content_, "hiddenSlotsList", 6);
    list_->setFrameShape(QFrame::NoFrame);
    for (const SlotKey& slot : slots) {
        groups_.push_back(new HiddenSlotGroup(services, slot));
        groups->addWidget(groups_.back());
    }
    groups->addStretch();
    layout->addWidget(list_);
    // The groups grow and shrink with the snapshot; the list follows their height.
    content_->installEventFilter(this);
    fitList();
}

bool HiddenSlots::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) fitList();
    return QFrame::eventFilter(watched, event);
}

void HiddenSlots::fitList() {
    const double height = HiddenSlotList::listHeight(content_->sizeHint().height(), maxListHeight_);
    list_->setFixedHeight(static_cast<int>(height));
}

void HiddenSlots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.05F);
    painter.fillPath(shape, fill);
}

}  // namespace pivora

// A slot card and its rows.
#include "settings-window/slot_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "settings-window/row_widgets.h"
#include "settings-window/ui_state.h"

namespace pivora {

SlotCard::SlotCard(Services services, SlotKey key, Style style, LayoutPreset preset, bool preview)
    : SlotDropFrame(std::move(services), std::move(key),
                    {.radius = 10, .candidateWidth = 1.5, .idleOpacity = 0.14, .idleWidth = 1.25}, "slotCard"),
      style_(style),
      preset_(preset),
      preview_(preview),
      rowsLayout_(nullptr),
      list_(new QScrollArea(this)),
      emptyMark_(new QLabel) {
    setAcceptDrops(!preview_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* titleLabel = new QLabel(title(), this);
    titleLabel->setObjectName("slotCardTitle");
    QFont font = titleLabel->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * (style_ == Style::column ? 1.25 : 1.05));
    titleLabel->setFont(font);
    layout->addWidget(titleLabel);

    auto* content = new QWidget;
    rowsLayout_ = scrollingList(*list_, *content, "slotCardList", 0);
    list_->setMinimumHeight(36);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    emptyMark_->setParent(content);
    layout->addWidget(list_, 1);

    emptyMark_->setObjectName("slotCardEmptyMark");
    emptyMark_->setAlignment(Qt::AlignCenter);
    emptyMark_->setForegroundRole(QPalette::PlaceholderText);

    QObject::connect(&this->services().ui, &UIState::snapshotChanged, this, [this] { rebuild(); });
    rebuild();
}

QString SlotCard::title() const {
    const auto names = preset_.jaNames();
    const auto side = static_cast<std::size_t>(key().slot.rawValue);
    const std::string name =
        side < names.size() ? std::string(names[side]) : "スロット" + std::to_string(key().slot.rawValue + 1);
    return QString::fromStdString(name + "枠");
}

void SlotCard::rebuild() {
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
    static const std::vector<SlotSnapshot::Item> none;
    const std::vector<SlotSnapshot::Item>& items = preview_ ? none : snapshotItems();
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        rows.push_back(makeRow(items[i], i + 1 == items.size()));
        rowsLayout_->addWidget(rows.back());
    }
    replaceRows(std::move(rows));
    if (items.empty()) {
        emptyMark_->setText(preview_ ? QStringLiteral("OFF") : QString::fromUtf8("未登録"));
        rowsLayout_->addWidget(emptyMark_, 1, Qt::AlignCenter);
    } else {
        rowsLayout_->addStretch();
    }
    emptyMark_->setVisible(items.empty());
    update();
}

QWidget* SlotCard::makeRow(const SlotSnapshot::Item& item, bool last) {
    DraggableRow* row = makeDraggableRow(item.id);
    row->setObjectName("slotRow");
    QHBoxLayout* line = listRowLine(*row, !last);
    auto* mark = new QLabel(item.isCurrent ? QString::fromUtf8("▶︎") : QStringLiteral(" "));
    mark->setObjectName("slotRowCurrentMark");
    mark->setFixedWidth(12);
    line->addWidget(mark);
    auto* label = new MiddleElidedLabel(QString::fromStdString(item.label));
    label->setObjectName("slotRowLabel");
    line->addWidget(label, 1);
    if (item.warning) {
        auto* warning = new QLabel(QString::fromUtf8("⚠"));
        warning->setObjectName("slotRowSizeWarning");
        warning->setStyleSheet("color: orange");
        warning->setToolTip(QString::fromStdString("サイズ: " + *item.warning));
        line->addWidget(warning);
    }
    if (item.persistWarning) {
        auto* warning = new QLabel(QString::fromUtf8("⚠"));
        warning->setObjectName("slotRowRestoreWarning");
        warning->setStyleSheet("color: #d4b000");
        warning->setToolTip(QString::fromStdString("このウインドウは再起動後に登録が戻らない可能性があります\n理由: " +
                                                   *item.persistWarning));
        line->addWidget(warning);
    }
    line->addWidget(makeMoveControl(item));
    line->addWidget(makeUnregisterButton(item));
    return row;
}

bool SlotCard::candidate() const {
    if (preview_) return false;
    const std::optional<SlotKey>& source = services().ui.rowDragSource();
    return (source && *source != key()) || services().ui.openDragID().has_value();
}

QRect SlotCard::insertionSpan() const { return list_->geometry(); }

}  // namespace pivora

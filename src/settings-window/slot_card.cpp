// A slot card and its rows.
#include "settings-window/slot_card.h"

#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "display/display_registry.h"
#include "overlay/palette.h"
#include "settings-window/ui_state.h"

namespace pivora {
namespace {

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A row starts a drag of its id once the pointer moved far enough with the button held.
class DraggableRow final : public QWidget {
public:
    DraggableRow(std::function<void()> startDrag) : startDrag_(std::move(startDrag)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedAt_.reset();
            startDrag_();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pressedAt_.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    const std::function<void()> startDrag_;
    std::optional<QPoint> pressedAt_;
};

// One line, shortened in the middle to the width it is given.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(const QString& text) : full_(text) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
    }

private:
    const QString full_;
};

}  // namespace

SlotCard::SlotCard(Services services, SlotKey key, Style style, LayoutPreset preset, bool preview)
    : services_(std::move(services)),
      key_(std::move(key)),
      style_(style),
      preset_(preset),
      preview_(preview),
      rowsLayout_(nullptr),
      list_(new QScrollArea(this)),
      emptyMark_(new QLabel),
      insertionLine_(new QWidget(this)) {
    setObjectName("slotCard");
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

    list_->setObjectName("slotCardList");
    list_->setWidgetResizable(true);
    list_->setMinimumHeight(36);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAcceptDrops(false);
    auto* content = new QWidget;
    rowsLayout_ = new QVBoxLayout(content);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    emptyMark_->setParent(content);
    list_->setWidget(content);
    layout->addWidget(list_, 1);

    insertionLine_->setObjectName("slotCardInsertionLine");
    insertionLine_->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px").arg(Palette::accent.name()));
    insertionLine_->hide();

    emptyMark_->setObjectName("slotCardEmptyMark");
    emptyMark_->setAlignment(Qt::AlignCenter);
    emptyMark_->setForegroundRole(QPalette::PlaceholderText);

    QObject::connect(&services_.ui, &UIState::snapshotChanged, this, [this] { rebuild(); });
    QObject::connect(&services_.ui, &UIState::rowDragSourceChanged, this, [this] { update(); });
    QObject::connect(&services_.ui, &UIState::openDragIDChanged, this, [this] { update(); });
    rebuild();
}

QString SlotCard::title() const {
    const auto names = preset_.jaNames();
    const auto side = static_cast<std::size_t>(key_.slot.rawValue);
    const std::string name =
        side < names.size() ? std::string(names[side]) : "スロット" + std::to_string(key_.slot.rawValue + 1);
    return QString::fromStdString(name + "枠");
}

const std::vector<SlotSnapshot::Item>& SlotCard::items() const {
    static const std::vector<SlotSnapshot::Item> none;
    if (preview_) return none;
    const auto found = services_.ui.snapshot().slots.find(key_);
    return found == services_.ui.snapshot().slots.end() ? none : found->second;
}

void SlotCard::rebuild() {
    for (QWidget* row : rows_) delete row;
    rows_.clear();
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
    const std::vector<SlotSnapshot::Item>& rows = items();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows_.push_back(makeRow(rows[i], i + 1 == rows.size()));
        rowsLayout_->addWidget(rows_.back());
    }
    if (rows.empty()) {
        emptyMark_->setText(preview_ ? QStringLiteral("OFF") : QString::fromUtf8("未登録"));
        rowsLayout_->addWidget(emptyMark_, 1, Qt::AlignCenter);
    } else {
        rowsLayout_->addStretch();
    }
    emptyMark_->setVisible(rows.empty());
    update();
}

QWidget* SlotCard::makeRow(const SlotSnapshot::Item& item, bool last) {
    auto* row = new DraggableRow([this, id = item.id] {
        services_.ui.setRowDragSource(key_);
        auto* drag = new QDrag(this);
        drag->setMimeData(payload(QString::fromStdString(RowDrop::text(id))));
        drag->exec(Qt::MoveAction);
    });
    row->setObjectName("slotRow");
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(8, 5, 8, 5);
    line->setSpacing(6);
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
    auto* remove = new QToolButton;
    remove->setObjectName("slotRowUnregisterButton");
    remove->setAutoRaise(true);
    remove->setText(QString::fromUtf8("✕"));
    remove->setToolTip(QString::fromUtf8("登録解除"));
    QObject::connect(remove, &QToolButton::clicked, this, [this, id = item.id] { services_.actions.remove(id); });
    line->addWidget(remove);
    outer->addLayout(line);
    if (!last) {
        auto* indent = new QHBoxLayout;
        indent->setContentsMargins(26, 0, 0, 0);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        divider->setForegroundRole(QPalette::Mid);
        indent->addWidget(divider);
        outer->addLayout(indent);
    }
    return row;
}

QWidget* SlotCard::makeMoveControl(const SlotSnapshot::Item& item) {
    const std::vector<std::string> activeIDs = services_.displays.activeIDs();
    std::vector<SlotKey> others = services_.displays.activeKeys();
    std::erase(others, key_);
    const bool leftRight = activeIDs.size() == 1 && activeIDs.front() == key_.display &&
                           services_.displays.preset(key_.display) == LayoutPreset::leftRight && key_.slot.rawValue < 2;
    auto* button = new QToolButton;
    button->setObjectName("slotRowMoveControl");
    button->setAutoRaise(true);
    if (leftRight && !others.empty()) {
        button->setText(QString::fromUtf8(key_.slot.rawValue == 1 ? "← 左へ" : "右へ →"));
        QObject::connect(button, &QToolButton::clicked, this,
                         [this, id = item.id, to = others.front()] { services_.actions.move(id, to); });
        return button;
    }
    button->setText(QString::fromUtf8("移動"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    const DisplayRegistry::State state = services_.displays.state();
    for (const std::string& display : activeIDs) {
        bool headed = activeIDs.size() < 2;
        for (const SlotKey& other : others) {
            if (other.display != display) continue;
            if (!headed) {
                menu->addSection(QString::fromStdString(state.displayLabel(display)));
                headed = true;
            }
            QAction* action =
                menu->addAction(QString::fromStdString(services_.displays.slotJaName(display, other.slot) + "枠へ"));
            QObject::connect(action, &QAction::triggered, this,
                             [this, id = item.id, other] { services_.actions.move(id, other); });
        }
    }
    button->setMenu(menu);
    return button;
}

RowDrop::RowFrames SlotCard::rowFrames() const {
    RowDrop::RowFrames frames;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QPoint top = rows_[i]->mapTo(this, QPoint(0, 0));
        frames[static_cast<int>(i)] = {static_cast<double>(top.y()), static_cast<double>(top.y() + rows_[i]->height())};
    }
    return frames;
}

QMimeData* SlotCard::payload(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(processFormat, QByteArray::number(static_cast<qint64>(::getpid())));
    return data;
}

bool SlotCard::accepts(const QMimeData& data) const {
    return !preview_ && data.hasText() &&
           data.data(processFormat) == QByteArray::number(static_cast<qint64>(::getpid()));
}

bool SlotCard::candidate() const {
    if (preview_) return false;
    const std::optional<SlotKey>& source = services_.ui.rowDragSource();
    return (source && *source != key_) || services_.ui.openDragID().has_value();
}

void SlotCard::setTargeted(bool targeted, std::optional<int> insertion) {
    targeted_ = targeted;
    const std::optional<double> y =
        insertion ? RowDrop::boundaryY(*insertion, rowFrames(), static_cast<int>(rows_.size())) : std::nullopt;
    if (y) {
        const QRect list = list_->geometry();
        insertionLine_->setGeometry(list.left() + 6, static_cast<int>(*y) - 1, list.width() - 12, 2);
        insertionLine_->raise();
    }
    insertionLine_->setVisible(y.has_value());
    update();
}

void SlotCard::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepts(*event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void SlotCard::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts(*event->mimeData())) return event->ignore();
    const bool own = services_.ui.rowDragSource() == key_;
    setTargeted(true, RowDrop::insertionIndex(event->position().y(), static_cast<int>(rows_.size()), rowFrames(), own));
    event->acceptProposedAction();
}

void SlotCard::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false, std::nullopt); }

void SlotCard::dropEvent(QDropEvent* event) {
    setTargeted(false, std::nullopt);
    if (!accepts(*event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    const std::optional<RowDrop::Payload> payload =
        RowDrop::parse(event->mimeData()->text().toStdString(), services_.ui.snapshot());
    if (!payload) return;
    if (const auto* id = std::get_if<Uuid>(&*payload)) {
        // Whether the row is this slot's own comes from the snapshot: the event tap's release
        // may already have cleared the row-drag source.
        const auto from = RowDrop::locate(*id, services_.ui.snapshot());
        const bool own = from && from->first == key_;
        const std::optional<int> index =
            RowDrop::insertionIndex(event->position().y(), static_cast<int>(rows_.size()), rowFrames(), own);
        RowDrop::drop(*id, key_, index, services_.ui, services_.actions, services_.displays, services_.log);
        return;
    }
    // An open window's entry: the list of open windows that would name it comes with its
    // section.
    services_.ui.setOpenDragID(std::nullopt);
}

void SlotCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    if (targeted_) painter.fillPath(shape, withAlpha(Palette::accent, 0.1));
    QPen border = targeted_     ? QPen(Palette::accent, 2)
                  : candidate() ? QPen(withAlpha(Palette::accent, 0.55), 1.5)
                                : QPen(withAlpha(palette().color(QPalette::WindowText), 0.14), 1.25);
    painter.setPen(border);
    painter.drawPath(shape);
}

}  // namespace pivora

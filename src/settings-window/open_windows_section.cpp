// The list of unregistered windows and its drops.
#include "settings-window/open_windows_section.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QVBoxLayout>

#include "input/open_window.h"
#include "settings-window/in_window_drags.h"
#include "settings-window/row_drop.h"
#include "settings-window/row_widgets.h"
#include "settings-window/section_text.h"
#include "settings-window/ui_state.h"

namespace pivora {
namespace {

constexpr DropTargetLook look{.radius = 10, .candidateWidth = 1.5, .idleOpacity = 0.14, .idleWidth = 1.25};
constexpr qreal draggedOpacity = 0.45;
constexpr int listHeight = 132;

}  // namespace

OpenWindowsSection::OpenWindowsSection(SlotDropFrame::Services services)
    : services_(std::move(services)),
      count_(caption({})),
      list_(new QScrollArea),
      entriesLayout_(nullptr),
      emptyMark_(new QLabel(QString::fromUtf8("未登録のウインドウはありません"))) {
    setObjectName("openWindowsSection");
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(headline(QString::fromUtf8("未登録ウインドウ")), 0, Qt::AlignBaseline);
    count_->setObjectName("openWindowsCount");
    count_->setWordWrap(false);
    heading->addWidget(count_, 1, Qt::AlignBaseline);
    layout->addLayout(heading);

    auto* content = new QWidget;
    entriesLayout_ = scrollingList(*list_, *content, "openWindowsList", 0);
    list_->setFixedHeight(listHeight);
    emptyMark_->setParent(content);
    emptyMark_->setObjectName("openWindowsEmptyMark");
    emptyMark_->setAlignment(Qt::AlignCenter);
    emptyMark_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(list_);

    QObject::connect(&services_.ui, &UIState::openWindowsChanged, this, [this] { rebuild(); });
    QObject::connect(&services_.ui, &UIState::openDragIDChanged, this, [this] { dimDraggedEntry(); });
    QObject::connect(&services_.ui, &UIState::rowDragSourceChanged, this, [this] { update(); });
    rebuild();
}

void OpenWindowsSection::rebuild() {
    const std::vector<OpenWindow>& windows = services_.ui.openWindows();
    count_->setText(QString::number(windows.size()) +
                    QString::fromUtf8("件 ・ 枠へドラッグして登録 / 枠の行をここへ戻すと登録解除"));
    while (QLayoutItem* item = entriesLayout_->takeAt(0)) delete item;
    // An entry may be the source of the drag running now.
    for (QWidget* entry : entries_) services_.drags.retire(entry);
    entries_.clear();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        entries_.push_back(makeEntry(windows[i], i + 1 == windows.size()));
        entriesLayout_->addWidget(entries_.back());
    }
    if (windows.empty()) {
        entriesLayout_->addWidget(emptyMark_, 1, Qt::AlignCenter);
    } else {
        entriesLayout_->addStretch();
    }
    emptyMark_->setVisible(windows.empty());
    dimDraggedEntry();
}

QWidget* OpenWindowsSection::makeEntry(const OpenWindow& window, bool last) {
    auto* entry = new DraggableRow([this, id = window.id] {
        services_.ui.setOpenDragID(static_cast<std::uint32_t>(id));
        auto* drag = new QDrag(this);
        drag->setMimeData(SlotDropFrame::payload("open:" + QString::number(id)));
        services_.drags.run(*drag);
    });
    entry->setObjectName("openWindowEntry");
    entry->setProperty("windowNumber", QVariant::fromValue<qint64>(window.id));
    entry->setGraphicsEffect(new QGraphicsOpacityEffect(entry));
    QHBoxLayout* line = listRowLine(*entry, !last);
    line->addWidget(dragHandle());
    auto* label = new MiddleElidedLabel(QString::fromStdString(window.label()));
    label->setObjectName("openWindowLabel");
    line->addWidget(label, 1);
    if (window.note) {
        QLabel* note = caption(QString::fromStdString("（" + *window.note + "）"));
        note->setObjectName("openWindowNote");
        note->setWordWrap(false);
        line->addWidget(note);
    }
    return entry;
}

void OpenWindowsSection::dimDraggedEntry() {
    const std::optional<std::uint32_t>& dragged = services_.ui.openDragID();
    for (QWidget* entry : entries_) {
        const bool isDragged = dragged && entry->property("windowNumber").toLongLong() == *dragged;
        static_cast<QGraphicsOpacityEffect*>(entry->graphicsEffect())->setOpacity(isDragged ? draggedOpacity : 1.0);
    }
}

void OpenWindowsSection::setTargeted(bool targeted) {
    targeted_ = targeted;
    update();
}

// Only a registered row is taken, and only from this program. The payload says which it is:
// the row-drag source may already be cleared (the event tap saw the release first).
void OpenWindowsSection::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData& data = *event->mimeData();
    const std::optional<RowDrop::Payload> payload =
        SlotDropFrame::fromThisProgram(data) ? RowDrop::parse(data.text().toStdString()) : std::nullopt;
    if (!payload || !std::holds_alternative<Uuid>(*payload)) return event->ignore();
    setTargeted(true);
    event->acceptProposedAction();
}

void OpenWindowsSection::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void OpenWindowsSection::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void OpenWindowsSection::dropEvent(QDropEvent* event) {
    setTargeted(false);
    event->acceptProposedAction();
    // The row-drag source may be gone by now (the event tap saw the release first); the row
    // is unregistered all the same.
    const std::optional<RowDrop::Payload> payload = RowDrop::parse(event->mimeData()->text().toStdString());
    if (const auto* id = payload ? std::get_if<Uuid>(&*payload) : nullptr) {
        RowDrop::unregister(*id, services_.ui, services_.actions, services_.displays, services_.log);
    }
}

void OpenWindowsSection::paintEvent(QPaintEvent*) {
    paintDropTarget(*this, look, targeted_, services_.ui.rowDragSource().has_value());
}

}  // namespace pivora

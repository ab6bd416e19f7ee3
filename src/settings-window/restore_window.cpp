// The restore confirmation window's widgets.
#include "settings-window/restore_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>

#include "settings-window/close_key.h"
#include "settings-window/pop_up_picker.h"
#include "settings-window/restore_window_model.h"

namespace pivora {
namespace {

// The orange of warnings in the row notices.
const QColor warningColor(255, 149, 0);

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

QFont scaled(const QWidget& widget, double factor, bool bold = false) {
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QLabel* label(const QString& content, const char* objectName) {
    auto* shown = new QLabel(content);
    shown->setObjectName(objectName);
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::NoTextInteraction);
    return shown;
}

// The caption style: small, in the secondary colour or the given one.
QLabel* caption(const QString& content, const char* objectName, std::optional<QColor> color = std::nullopt) {
    QLabel* shown = label(content, objectName);
    shown->setFont(scaled(*shown, 0.85));
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color.value_or(palette.color(QPalette::PlaceholderText)));
    shown->setPalette(palette);
    return shown;
}

QPushButton* button(const char* title, const char* objectName, const std::function<void()>& action) {
    auto* pressed = new QPushButton(QString::fromUtf8(title));
    pressed->setObjectName(objectName);
    pressed->setAutoDefault(false);
    QObject::connect(pressed, &QPushButton::clicked, pressed, [action] { action(); });
    return pressed;
}

}  // namespace

RestoreWindow::RestoreWindow(RestoreWindowModel& model, Actions actions) : model_(model), actions_(std::move(actions)) {
    setObjectName("restoreWindow");
    // Closable and resizable, no minimise button; a window of its own, not a child dialog.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(QString::fromUtf8("前回の登録を復元"));
    setModal(false);
    closeOnCtrlW(*this);
    resize(width, height);
    setMinimumSize(minimumWidth, minimumHeight);

    auto* content = new QVBoxLayout(this);
    content->setSpacing(10);
    content->setContentsMargins(16, 16, 16, 16);
    content->addWidget(label(
        QString::fromUtf8("前回登録していたウインドウの候補です。各行で、いま開いているウインドウを選んで「選択した"
                          "ウインドウを登録」を押してください。"),
        "introLabel"));
    content->addWidget(
        caption(QString::fromUtf8("元の順番の位置に戻します（既存の登録の順番と表示中のウインドウは変えま"
                                  "せん）。移動・前面化はしません。選ばなかった行は候補として残ります（7日"
                                  "間）。"),
                "explanationLabel"));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    content->addWidget(divider);

    emptyLabel_ = caption({}, "emptyLabel");
    emptyLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    emptyLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    content->addWidget(emptyLabel_, 1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("rowsScrollArea");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setSpacing(8);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rows);
    content->addWidget(scroll_, 1);

    statusLabel_ = caption({}, "statusLabel");
    content->addWidget(statusLabel_);

    auto* buttons = new QHBoxLayout;
    discardButton_ = button("候補をすべて破棄", "discardButton", actions_.discard);
    reloadButton_ = button("再読み込み", "reloadButton", actions_.reload);
    QPushButton* closeButton = button("閉じる", "closeButton", [this] { close(); });
    registerButton_ = button("選択したウインドウを登録", "registerButton", actions_.confirm);
    registerButton_->setDefault(true);
    buttons->addWidget(discardButton_);
    buttons->addStretch(1);
    buttons->addWidget(reloadButton_);
    buttons->addWidget(closeButton);
    buttons->addWidget(registerButton_);
    content->addLayout(buttons);

    refresh();
}

void RestoreWindow::refresh() {
    const bool newRows = shownListing_ != model_.listing();
    if (newRows) rebuildRows();
    const bool busy = model_.busy();
    const bool empty = model_.rows().empty();

    emptyLabel_->setVisible(empty);
    emptyLabel_->setText(QString::fromUtf8(busy ? "読み込み中…" : "復元候補はありません"));
    scroll_->setVisible(!empty);
    statusLabel_->setVisible(!model_.status().empty());
    statusLabel_->setText(text(model_.status()));
    discardButton_->setEnabled(!empty && !busy);
    reloadButton_->setEnabled(!busy);
    registerButton_->setEnabled(model_.hasSelection() && !busy);

    for (std::size_t i = 0; i < rowControls_.size(); ++i) {
        const RestoreRowModel& row = model_.rows()[i];
        const RowControls& controls = rowControls_[i];
        const bool choosable = row.available && !row.options.empty() && !busy;
        controls.picker->setEnabled(choosable);
        // The picker's first item stands for no pick; the options follow in order.
        int index = 0;
        if (const std::optional<Uuid> picked = model_.selection(row.id())) {
            for (std::size_t o = 0; o < row.options.size(); ++o)
                if (row.options[o].id == *picked) index = static_cast<int>(o) + 1;
        }
        const QSignalBlocker quiet(controls.picker);
        controls.picker->setCurrentIndex(index);
        if (controls.acknowledge) {
            const QSignalBlocker quietToo(controls.acknowledge);
            controls.acknowledge->setEnabled(choosable);
            controls.acknowledge->setChecked(model_.acknowledged(row.id()));
        }
    }
    // New rows take the keyboard at their first picker, so the picks can be made from it.
    if (!newRows) return;
    const auto first = std::ranges::find_if(rowControls_, [](const RowControls& c) { return c.picker->isEnabled(); });
    if (first != rowControls_.end()) first->picker->setFocus();
}

void RestoreWindow::rebuildRows() {
    shownListing_ = model_.listing();
    rowControls_.clear();
    while (rowsLayout_->count() > 1) {
        QLayoutItem* item = rowsLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const RestoreRowModel& row : model_.rows()) rowsLayout_->insertWidget(at++, makeRow(row));
}

QWidget* RestoreWindow::makeRow(const RestoreRowModel& row) {
    auto* shown = new QWidget;
    shown->setObjectName("restoreRow");
    shown->setProperty("rowID", text(row.id()));
    auto* line = new QHBoxLayout(shown);
    line->setContentsMargins(0, 0, 0, 0);
    line->setAlignment(Qt::AlignTop);

    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    QLabel* place = label(text(row.place), "placeLabel");
    place->setFont(scaled(*place, 1.0, true));
    facts->addWidget(place);
    QLabel* appName = label(text(row.appName), "appNameLabel");
    appName->setFont(scaled(*appName, 0.85));
    facts->addWidget(appName);
    if (!row.available) {
        facts->addWidget(caption(QString::fromUtf8("モニターが未接続またはOFFのため、今は登録できません"),
                                 "noticeLabel", warningColor));
    } else if (row.options.empty()) {
        facts->addWidget(caption(
            QString::fromUtf8("このアプリのウインドウが開いていません（あとで再読み込みできます）"), "noticeLabel"));
    }
    QCheckBox* acknowledge = nullptr;
    if (!row.positionKnown) {
        facts->addWidget(
            caption(QString::fromUtf8("元の登録位置を特定できません"), "unknownPositionLabel", warningColor));
        acknowledge = new QCheckBox(QString::fromUtf8("元の順番と異なる可能性を了承して末尾に追加する"));
        acknowledge->setObjectName("appendAcknowledgeCheckBox");
        acknowledge->setFont(scaled(*acknowledge, 0.85));
        QObject::connect(acknowledge, &QCheckBox::toggled, acknowledge,
                         [this, id = row.id()](bool on) { model_.setAcknowledged(id, on); });
        facts->addWidget(acknowledge);
    }
    line->addLayout(facts, 1);

    auto* picker = new PopUpPicker;
    picker->setObjectName("windowPickerComboBox");
    picker->setFixedWidth(pickerWidth);
    picker->addItem(QString::fromUtf8("選択しない"));
    for (const RestoreOptionModel& option : row.options) picker->addItem(text(option.label));
    QObject::connect(
        picker, &QComboBox::currentIndexChanged, picker, [this, id = row.id(), options = row.options](int index) {
            const bool picked = index >= 1 && static_cast<std::size_t>(index) <= options.size();
            model_.select(id, picked ? std::optional(options[static_cast<std::size_t>(index) - 1].id) : std::nullopt);
        });
    line->addWidget(picker, 0, Qt::AlignTop);
    rowControls_.push_back({picker, acknowledge});
    return shown;
}

}  // namespace pivora

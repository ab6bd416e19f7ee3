// The shortcut grid's rows of widgets.
#include "settings-window/shortcut_grid.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace pivora {

// Builds one line of widgets for each row and leaves the changing texts and states to showRows,
// which finds a row's widgets by its index in cells_. Each button keeps the action its row had
// here, so later calls to showRows must pass the rows in the same order.
ShortcutGrid::ShortcutGrid(const std::vector<ShortcutRow>& rows, LayoutPreset preset, bool disabled,
                           SettingsActions actions)
    : preset_(preset), disabled_(disabled) {
    setObjectName("shortcutGrid");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    for (const ShortcutRow& row : rows) {
        // The grid line equals the index the cells get in cells_: 0 for the first row, 1 for the
        // second.
        const int at = static_cast<int>(cells_.size());
        Cells cells{new QLabel, new QPushButton, new QPushButton(QString::fromUtf8("クリア")),
                    new QLabel(QString::fromUtf8("⚠ 登録できません"))};
        cells.title->setObjectName("shortcutTitleLabel");
        cells.record->setObjectName("recordButton");
        cells.record->setMinimumWidth(recordButtonWidth);
        cells.clear->setObjectName("clearButton");
        cells.refusal->setObjectName("refusalLabel");
        cells.refusal->setStyleSheet("color: orange");
        // Its place is kept while it is hidden: a refusal neither moves the rows nor widens them.
        QSizePolicy keepPlace = cells.refusal->sizePolicy();
        keepPlace.setRetainSizeWhenHidden(true);
        cells.refusal->setSizePolicy(keepPlace);
        // The handlers hold copies, as rows and actions need not outlive the constructor.
        connect(cells.record, &QPushButton::clicked, this,
                [start = actions.startRecording, action = row.action] { start(action); });
        connect(cells.clear, &QPushButton::clicked, this,
                [clear = actions.clearHotkey, action = row.action] { clear(action); });
        grid->addWidget(cells.title, at, 0);
        grid->addWidget(cells.record, at, 1);
        grid->addWidget(cells.clear, at, 2);
        grid->addWidget(cells.refusal, at, 3);
        cells_.push_back(cells);
    }
    // The empty fifth column takes the spare width, so the four used ones stay together.
    grid->setColumnStretch(4, 1);
    // Comes after addWidget has given the labels their parent; a label shown without one would
    // open as its own window.
    showRows(rows);
}

void ShortcutGrid::showRows(const std::vector<ShortcutRow>& rows) {
    // Stops at the shorter of the two lists: surplus rows are not shown, and surplus cells keep
    // their last content.
    for (std::size_t i = 0; i < rows.size() && i < cells_.size(); ++i) {
        cells_[i].title->setText(QString::fromStdString(rows[i].title));
        cells_[i].record->setText(QString::fromStdString(rows[i].buttonText));
        cells_[i].record->setEnabled(!disabled_);
        cells_[i].clear->setEnabled(!disabled_ && rows[i].bound);
        // The reason is the desktop's, in the words of the log and the diagnostics.
        cells_[i].refusal->setToolTip(QString::fromStdString(rows[i].refusal));
        cells_[i].refusal->setVisible(!rows[i].refusal.empty());
    }
}

}  // namespace pivora

// The grid of one layout's shortcuts: per action its title, a record button showing the
// shortcut (or the prompt while it is being recorded), a clear button and, for a shortcut
// the desktop refused, why. Main thread.
#pragma once

#include <vector>

#include <QWidget>

#include "display/layout_preset.h"
#include "settings-window/settings_actions.h"
#include "settings-window/shortcut_rows.h"

class QLabel;
class QPushButton;

namespace pivora {

class ShortcutGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int recordButtonWidth = 220;

    // `disabled`: every button stays disabled (the grid that only reserves the height).
    ShortcutGrid(const std::vector<ShortcutRow>& rows, LayoutPreset preset, bool disabled, SettingsActions actions);

    LayoutPreset preset() const { return preset_; }
    // Takes the texts and bindings of the same actions.
    void showRows(const std::vector<ShortcutRow>& rows);

    int rowCount() const { return static_cast<int>(cells_.size()); }
    QLabel* titleLabel(int row) const { return cells_.at(static_cast<std::size_t>(row)).title; }
    QPushButton* recordButton(int row) const { return cells_.at(static_cast<std::size_t>(row)).record; }
    QPushButton* clearButton(int row) const { return cells_.at(static_cast<std::size_t>(row)).clear; }
    QLabel* refusalLabel(int row) const { return cells_.at(static_cast<std::size_t>(row)).refusal; }

private:
    struct Cells {
        QLabel* title;
        QPushButton* record;
        QPushButton* clear;
        QLabel* refusal;
    };

    const LayoutPreset preset_;
    const bool disabled_;
    std::vector<Cells> cells_;
};

}  // namespace pivora

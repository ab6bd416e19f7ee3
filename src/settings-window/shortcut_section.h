// The settings window's "キーボードショートカット" section: the switching shortcuts the edited
// display's layout offers, each recorded, shown and cleared here, and, when the keyboard
// target is another display, a notice with a button that makes the edited display the
// target. The grid keeps the height of the longest list, so the window keeps its height when
// the layout changes. Main thread; it draws again when the displays, the recording or the
// settings change.
#pragma once

#include <QWidget>

#include "settings-window/settings_actions.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace pivora {

class DisclosureSection;
class DisplayRegistry;
class SettingsStore;
class ShortcutGrid;
class UIState;

class ShortcutSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* expandedKey = "settingsHotkeysExpanded";

    struct Services {
        UIState& ui;
        SettingsStore& settings;
        const DisplayRegistry& displays;
        SettingsActions actions;
    };

    explicit ShortcutSection(Services services);

    DisclosureSection* disclosure() const { return disclosure_; }
    // "操作対象：<name>（<layout>）" beside the title; hidden without a keyboard target.
    QLabel* targetLabel() const { return targetLabel_; }
    // "表示中：<layout>（<n>枠）".
    QLabel* shownLabel() const { return shownLabel_; }
    // The notice and its button, shown while the keyboard target is another display.
    QWidget* keyboardNotice() const { return keyboardNotice_; }
    QPushButton* keyboardTargetButton() const { return keyboardTargetButton_; }
    // The grid of the edited layout.
    ShortcutGrid* grid() const { return grid_; }

private:
    QWidget* content();
    void refresh();

    Services services_;
    QLabel* targetLabel_;
    QLabel* shownLabel_;
    QWidget* keyboardNotice_;
    QPushButton* keyboardTargetButton_;
    QGridLayout* grids_;
    ShortcutGrid* grid_ = nullptr;
    DisclosureSection* disclosure_;
};

}  // namespace pivora

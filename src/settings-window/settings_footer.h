// The settings window's last row: the button that resets the shortcuts, and the status of the
// window-access permission and of mouse input. Main thread; the status follows the UI state.
#pragma once

#include <QWidget>

#include "settings-window/settings_actions.h"

class QLabel;
class QPushButton;

namespace pivora {

class UIState;

class SettingsFooter final : public QWidget {
    Q_OBJECT

public:
    SettingsFooter(UIState& ui, SettingsActions actions);

    QPushButton* resetButton() const { return reset_; }
    QLabel* statusLabel() const { return status_; }

private:
    void refresh();

    UIState& ui_;
    QPushButton* reset_;
    QLabel* status_;
};

}  // namespace pivora

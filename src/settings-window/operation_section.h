// The settings window's "操作設定" section: which button or modifier turns the wheel into slot
// switching and into keyboard-target display switching, and which modifiers register or
// unregister a dragged window. An option the other picker of its pair uses is shown
// disabled, saying where it is used; a register key that the window manager moves windows
// with is warned about. Main thread; it shows the settings again after every
// stored change.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace pivora {

class DisclosureSection;
class SettingsStore;
class UIState;

class OperationSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* expandedKey = "settingsOperationExpanded";

    OperationSection(UIState& ui, SettingsStore& settings);

    DisclosureSection* disclosure() const { return disclosure_; }
    QComboBox* slotSwitchPicker() const { return slotSwitch_; }
    QComboBox* displaySwitchPicker() const { return displaySwitch_; }
    QComboBox* dragKeyPicker() const { return dragKey_; }
    QComboBox* dragUnregisterKeyPicker() const { return dragUnregisterKey_; }
    // What every move does while the register key is the window manager's move modifier;
    // hidden otherwise.
    QLabel* dragKeyNote() const { return dragKeyNote_; }

private:
    QWidget* content();
    // Shows the stored choices, and again after a choice the store refused.
    void refresh();

    UIState& ui_;
    SettingsStore& settings_;
    QComboBox* slotSwitch_;
    QComboBox* displaySwitch_;
    QComboBox* dragKey_;
    QComboBox* dragUnregisterKey_;
    QLabel* dragKeyNote_;
    DisclosureSection* disclosure_;
};

}  // namespace pivora

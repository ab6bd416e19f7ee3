// The settings window's "操作設定" section: which button or modifier turns the wheel into slot
// switching and into keyboard-target display switching, and which modifiers register or
// unregister a dragged window. An option the other picker of its pair uses is shown
// disabled, saying where it is used. Main thread; it shows the settings again after every
// stored change.
#pragma once

#include <QWidget>

class QComboBox;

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

private:
    QWidget* content();
    // Shows the stored choices, and again after a choice the store refused.
    void refresh();

    SettingsStore& settings_;
    QComboBox* slotSwitch_;
    QComboBox* displaySwitch_;
    QComboBox* dragKey_;
    QComboBox* dragUnregisterKey_;
    DisclosureSection* disclosure_;
};

}  // namespace pivora

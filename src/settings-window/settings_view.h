// The settings window's root view: the edited display's layout picker, its slot cards laid
// out like the layout, the hidden slots that still hold windows, and the row that unregisters
// every window of the display. The display picker, the open windows and the operation,
// shortcut and status sections have their places here and come with their own sections.
// Main thread; it renders again when the displays or any setting change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "display/monitor_info.h"
#include "display/slot_key.h"
#include "settings-window/edited_display.h"
#include "settings-window/in_window_drags.h"
#include "settings-window/render_request.h"
#include "settings-window/settings_actions.h"
#include "settings-window/slot_drop_frame.h"

class QPushButton;
class QVBoxLayout;

namespace pivora {

class DisplayRegistry;
class HiddenSlots;
class LayoutPicker;
class Log;
class SettingsStore;
class SlotArea;
class UIState;

class SettingsView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        UIState& ui;
        SettingsStore& settings;
        const DisplayRegistry& displays;
        Log& log;
        SettingsActions actions;
    };

    explicit SettingsView(Services services);

    // The actions the sections are given; the controller's copy, whose startRecording starts
    // a recording.
    const SettingsActions& actions() const { return services_.actions; }

    // The parts of the current rendering, for the tests.
    LayoutPicker* layoutPicker() const { return picker_; }
    SlotArea* slotArea() const { return area_; }
    QPushButton* unregisterAllButton() const { return unregisterAll_; }

private:
    // The display being edited, and its identifier (the main display's without one).
    using Edited = EditedDisplay;
    Edited edited() const;
    // What the slot cards, the hidden slots and the open windows are given.
    SlotDropFrame::Services sectionServices();

    // Builds the display-dependent sections afresh; queued, so that a click that causes it
    // finishes before its button goes.
    void render();
    QWidget* layoutSection(const Edited& edited);
    QWidget* unregisterAllRow(const Edited& edited);
    void refreshUnregisterAll();
    void showAddedAtOnce();
    // Shows the hidden slots while one holds windows; rebuilt only when the slots it lists change.
    void refreshHidden();
    bool displayHasWindows(const std::string& id) const;
    void pick(LayoutPreset preset, const MonitorInfo& monitor);

    Services services_;
    InWindowDrags drags_;
    QVBoxLayout* displaySections_;
    LayoutPicker* picker_ = nullptr;
    SlotArea* area_ = nullptr;
    QPushButton* unregisterAll_ = nullptr;
    HiddenSlots* hidden_ = nullptr;
    std::vector<SlotKey> hiddenTargets_;
    std::string editedID_;
    RenderRequest renderLater_{*this, [this] { render(); }};
    // The display chip a drag inside the window rests on. The picker's spring-loading reads
    // it in checks it schedules on this view, so it lives as long as they can run.
    std::optional<std::string> springLoadHovering_;
};

}  // namespace pivora

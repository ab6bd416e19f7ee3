// The settings window's root view: the edited display's layout picker, its slot cards laid
// out like the layout, and the row that unregisters every window of the display. Main
// thread; it renders again whenever the UI state or the settings change.
#pragma once

#include <QWidget>

#include "settings-window/settings_actions.h"

class QVBoxLayout;

namespace pivora {

class DisplayRegistry;
class Log;
class SettingsStore;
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

private:
    Services services_;
    QVBoxLayout* layout_;
};

}  // namespace pivora

// The shell's side of the display palette: its tiles from the display registry, and its
// hooks, which pick the keyboard target, remember the strip's place, open the settings and
// hide the strip. Each hook holds the wiring weakly and does nothing once it is gone. Main
// thread.
#pragma once

#include <memory>

#include "app/display_palette.h"
#include "app/settings_bridge.h"
#include "desktop/own_windows.h"
#include "display/display_registry.h"
#include "input/display_configuration.h"
#include "log/log.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"

namespace pivora {

class PaletteWiring : public std::enable_shared_from_this<PaletteWiring> {
public:
    // All of it must outlive the wiring.
    struct Services {
        DisplayPalette& palette;
        const UIState& ui;                           // the listed displays
        DisplayConfiguration& displayConfiguration;  // the connected ones, before any are listed
        const DisplayRegistry& displays;
        SettingsStore& settings;
        SettingsBridge& settingsBridge;
        OwnWindows& ownWindows;
        Log& log;
    };

    static std::shared_ptr<PaletteWiring> create(Services services);
    PaletteWiring(const PaletteWiring&) = delete;
    PaletteWiring& operator=(const PaletteWiring&) = delete;

    // Installs the palette's hooks, and the store's for a change of the palette's settings.
    void install();
    // The palette's tiles: the active displays, the keyboard target selected.
    void update();
    // The tiles, then the strip's place for the screens of now.
    void screensChanged();
    // The tiles, then the strip shown or hidden at its place as the settings say.
    void applySettings();

private:
    explicit PaletteWiring(Services services);

    Services services_;
};

}  // namespace pivora

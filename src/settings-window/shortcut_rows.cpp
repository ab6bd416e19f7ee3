// The shortcut grid's rows.
#include "settings-window/shortcut_rows.h"

#include "settings/settings_store.h"

namespace pivora {

std::vector<ShortcutRow> shortcutRows(LayoutPreset preset, const SettingsStore& settings,
                                      std::optional<HotKeyAction> recording) {
    std::vector<ShortcutRow> rows;
    for (const HotKeyAction action : HotKeyAction::settingsActions(preset)) {
        rows.push_back({action, action.title(preset),
                        recording == action ? std::string(recordingPrompt) : settings.display(action),
                        settings.hotkeys().contains(action)});
    }
    return rows;
}

}  // namespace pivora

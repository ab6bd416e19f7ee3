// The shortcut grid's rows.
#include "settings-window/shortcut_rows.h"

#include "settings/hot_key_refusal.h"
#include "settings/settings_store.h"

namespace pivora {

std::vector<ShortcutRow> shortcutRows(LayoutPreset preset, const SettingsStore& settings,
                                      std::optional<HotKeyAction> recording,
                                      const std::map<HotKeyAction, HotKeyResult>& refused) {
    std::vector<ShortcutRow> rows;
    for (const HotKeyAction action : HotKeyAction::settingsActions(preset)) {
        const auto refusal = refused.find(action);
        rows.push_back({action, action.title(preset),
                        recording == action ? std::string(recordingPrompt) : settings.display(action),
                        settings.hotkeys().contains(action),
                        refusal == refused.end() ? std::string() : hotKeyRefusalReason(refusal->second)});
    }
    return rows;
}

}  // namespace pivora

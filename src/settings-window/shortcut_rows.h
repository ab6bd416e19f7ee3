// The rows of the settings window's shortcut grid for a layout: per slot its backward and
// forward switch actions, then the two display steps, each with its title, the text of its
// record button and whether it has a binding to clear.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/layout_preset.h"
#include "settings/hot_key_action.h"

namespace pivora {

class SettingsStore;

struct ShortcutRow {
    HotKeyAction action;
    std::string title;       // the slot named after the layout
    std::string buttonText;  // the shortcut, "未設定", or the prompt while it is being recorded
    bool bound = false;

    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

// The prompt on the record button of the action being recorded.
inline constexpr const char* recordingPrompt = "キーを押してください…（Escで中止）";

std::vector<ShortcutRow> shortcutRows(LayoutPreset preset, const SettingsStore& settings,
                                      std::optional<HotKeyAction> recording);

}  // namespace pivora

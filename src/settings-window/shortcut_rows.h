// The rows of the settings window's shortcut grid for a layout: per slot its backward and
// forward switch actions, then the two display steps, each with its title, the text of its
// record button, whether it has a binding to clear and why the desktop refused it, if so.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/hot_keys.h"
#include "display/layout_preset.h"
#include "settings/hot_key_action.h"

namespace pivora {

class SettingsStore;

struct ShortcutRow {
    HotKeyAction action;
    std::string title;       // the slot named after the layout
    std::string buttonText;  // the shortcut, "未設定", or the prompt while it is being recorded
    bool bound = false;
    std::string refusal;  // why the desktop refused the shortcut; empty while it lets us have it

    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

// The prompt on the record button of the action being recorded.
inline constexpr const char* recordingPrompt = "キーを押してください…（Escで中止）";

// `refused`: the shortcuts the desktop refused, with its reason.
std::vector<ShortcutRow> shortcutRows(LayoutPreset preset, const SettingsStore& settings,
                                      std::optional<HotKeyAction> recording,
                                      const std::map<HotKeyAction, HotKeyResult>& refused = {});

}  // namespace pivora

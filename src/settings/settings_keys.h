// The user-defaults keys of the settings.
#pragma once

#include <string_view>

namespace pivora::SettingsKey {

inline constexpr std::string_view mouseMode = "mouseMode";
inline constexpr std::string_view monitorSwitchMode = "monitorSwitchMode";
inline constexpr std::string_view dragKey = "dragKey";
inline constexpr std::string_view dragUnregisterKey = "dragUnregisterKey";
inline constexpr std::string_view hotkeys = "hotkeys";  // the shortcut table's JSON text
inline constexpr std::string_view monitorLayouts = "monitorLayouts";
inline constexpr std::string_view enabledMonitors = "enabledMonitors";
inline constexpr std::string_view knownMonitors = "knownMonitors";
inline constexpr std::string_view keyboardTargetDisplay = "keyboardTargetDisplay";
inline constexpr std::string_view settingsMonitorID = "settingsMonitorID";
inline constexpr std::string_view monitorPaletteMode = "monitorPaletteMode";
inline constexpr std::string_view monitorPaletteOrigin = "monitorPaletteOrigin";  // written by the shell
inline constexpr std::string_view layoutPreset = "layoutPreset";  // the single layout of display model 1
inline constexpr std::string_view displayModelVersion = "displayModelVersion";
// The saved registrations, written by the registration store; their presence tells a user
// of an earlier version from a first launch.
inline constexpr std::string_view registrations = "registrations";

}  // namespace pivora::SettingsKey

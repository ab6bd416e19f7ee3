// Every user setting: the wheel modes, the drag keys, the shortcuts, the palette and the
// per-display settings. Each change is written to the user defaults and logged at once,
// then reported through the hooks the application shell installs. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/defaults.h"
#include "desktop/geometry.h"
#include "display/layout_preset.h"
#include "display/monitor_info.h"
#include "settings/drag_register_key.h"
#include "settings/hot_key_action.h"
#include "settings/hot_key_spec.h"
#include "settings/hot_key_table.h"
#include "settings/monitor_switch_mode.h"
#include "settings/mouse_switch_mode.h"
#include "settings/palette_mode.h"

namespace pivora {

class DisplayRegistry;
class Log;

class SettingsStore {
public:
    // Reads the settings; runs no hook and writes nothing. Absent or unreadable values give
    // their defaults; only an unreadable shortcut table is logged, with why. `displays` is
    // asked only for its active displays.
    SettingsStore(Defaults& defaults, Log& log, const DisplayRegistry& displays);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    Defaults& defaults() const { return defaults_; }

    // Takes the settings the defaults hold now (after a hand edit of the file), writing
    // nothing, and calls the hook of each kind of setting that changed, then onChanged.
    // The launch facts (the legacy layout, display settings at launch) stay as they were.
    void readAgain();

    // Hooks, installed by the application shell at start-up; each runs after the change it
    // reports is stored and logged. Unset hooks are skipped.
    std::function<void()> onMouseModeChanged;      // either wheel mode was assigned
    std::function<void()> onHotkeysChanged;        // a shortcut changed
    std::function<void()> onDisplaysChanged;       // a layout, ON/OFF, target or settings display
    std::function<void()> onKeyboardTargetChosen;  // the user picked a keyboard-target display
    std::function<void()> onPaletteChanged;        // the palette was shown or hidden
    // After every stored change, following the hook above that reports it: the settings
    // window's sections draw again from it.
    std::function<void()> onChanged;
    // The text a key types on the keyboard layout in use, for the shown shortcut texts.
    KeyText keyText = usLayoutKeyText;
    // The identifiers of the displays the shell lists, in its order.
    std::function<std::vector<std::string>()> connectedMonitorIDs = [] { return std::vector<std::string>{}; };

    // --- Wheel modes. They never share a trigger: assigning one that conflicts with the
    // other switches the other off. Every assignment stores, logs and calls
    // onMouseModeChanged, also of the value already set.
    MouseSwitchMode mouseMode() const { return mouseMode_; }
    void setMouseMode(MouseSwitchMode mode);
    MonitorSwitchMode monitorMode() const { return monitorMode_; }
    void setMonitorMode(MonitorSwitchMode mode);

    // --- Drag keys. The two may not be the same key unless it is mask 0 (off). The register
    // key is the one the user chose, else the first of defaultDragKeys() that the
    // unregister key does not take.
    DragRegisterKey dragKey() const;
    bool dragKeyChosen() const { return chosenDragKey_.has_value(); }
    std::optional<DragRegisterKey> dragUnregisterKey() const { return dragUnregisterKey_; }
    // False, with a log line and nothing changed, when the other drag key uses `key`.
    bool selectDragKey(DragRegisterKey key);
    bool selectDragUnregisterKey(std::optional<DragRegisterKey> key);
    // The unregister key in force: set, not mask 0 and not the register key.
    std::optional<DragRegisterKey> activeUnregisterKey() const;

    // --- Keyboard shortcuts.
    const HotKeyTable& hotkeys() const { return hotkeys_; }
    // Binds `spec` to `action` (taking it from any other action with the same key and
    // modifiers), or with none unbinds the action; stores, logs, calls onHotkeysChanged.
    void setHotkey(HotKeyAction action, std::optional<HotKeySpec> spec);
    // Unbinds every action but the two register actions; stores, calls onHotkeysChanged.
    void resetHotkeys();
    // The shortcut as the settings grid and the menus show it ("Ctrl+Alt+K"), its key named
    // through keyText; "未設定" without one.
    std::string display(HotKeyAction action) const;

    // --- Display palette.
    PaletteMode paletteMode() const { return paletteMode_; }
    // Stores, logs and calls onPaletteChanged only when the mode changes.
    void setPaletteMode(PaletteMode mode);
    // Where the user left the palette, read from the defaults at every call; none when
    // nothing or no point text is saved.
    std::optional<Point> paletteOrigin() const;

    // --- Display settings (identifiers are MonitorInfo::id).
    LayoutPreset legacyLayoutPreset() const { return legacyLayoutPreset_; }
    const std::map<std::string, LayoutPreset>& monitorLayouts() const { return monitorLayouts_; }
    const std::set<std::string>& enabledMonitors() const { return enabledMonitors_; }
    const std::set<std::string>& knownMonitors() const { return knownMonitors_; }
    // Whether the defaults held display settings when the store was created (displays set up
    // by an earlier launch, rather than a first launch).
    bool hadDisplaySettingsAtLaunch() const { return hadDisplaySettingsAtLaunch_; }

    // The display's layout; leftRight when none is stored.
    LayoutPreset layout(const MonitorInfo& monitor) const;
    // Stores, logs and calls onDisplaysChanged on every call.
    void setLayout(LayoutPreset preset, const MonitorInfo& monitor);
    // Switches the display ON or OFF; stores, logs and calls onDisplaysChanged on every call,
    // except that OFF for the last connected ON display is refused with a log line.
    void setEnabled(bool on, const MonitorInfo& monitor);
    // `id` is ON and connected, and no other connected display is ON.
    bool isLastConnectedEnabled(std::string_view id, const std::vector<std::string>& connected) const;
    // Records displays seen for the first time and switches each ON unless the user already
    // has a setting or registrations for it; at a first launch every connected display is
    // switched ON. On the first call for display settings of an earlier launch without known
    // displays, records what those settings name without switching anything. Calls no hook.
    void noteConnectedMonitors(const std::vector<std::string>& connected,
                               const std::vector<std::string>& registrationDisplays);
    // Moves the single layout of display model 1 onto the main display and switches it ON,
    // once; postponed while no main display is known (none or "main"). Calls no hook.
    void migrateDisplayModelIfNeeded(const std::optional<std::string>& mainID);

    // The display chosen for the keyboard shortcuts; none means the main display.
    const std::optional<std::string>& keyboardTargetID() const { return keyboardTargetID_; }
    // Makes `id` the keyboard target (stored, logged and onDisplaysChanged only when it
    // changes), then always calls onKeyboardTargetChosen.
    void chooseKeyboardTarget(const std::string& id);
    // The chosen display when it is listed and active, else the listed main display, else
    // the first listed one; none for an empty list.
    std::optional<MonitorInfo> keyboardTarget(const std::vector<MonitorInfo>& monitors) const;

    // The display the settings window edits; none means the main display.
    const std::optional<std::string>& settingsMonitorID() const { return settingsMonitorID_; }
    // Stores, logs and calls onDisplaysChanged only when the value changes.
    void setSettingsMonitorID(std::optional<std::string> id);
    // The chosen display when it is listed (active or not), else the listed main display,
    // else the first listed one; none for an empty list.
    std::optional<MonitorInfo> effectiveMonitor(const std::vector<MonitorInfo>& monitors) const;

private:
    void readSettings();
    void setDragKey(DragRegisterKey key);
    void setDragUnregisterKey(std::optional<DragRegisterKey> key);
    void setKeyboardTargetID(std::optional<std::string> id);
    void readHotkeys();
    void saveHotkeys();
    void saveMonitorLayouts();
    void saveMonitorSet(std::string_view key, const std::set<std::string>& ids);
    void log(const std::string& message) const;
    void publish(const std::function<void()>& hook) const;

    Defaults& defaults_;
    Log& log_;
    const DisplayRegistry& displays_;

    MouseSwitchMode mouseMode_ = MouseSwitchMode::leftButton;
    MonitorSwitchMode monitorMode_ = MonitorSwitchMode::rightButton;
    std::optional<DragRegisterKey> chosenDragKey_;
    std::optional<DragRegisterKey> dragUnregisterKey_;
    HotKeyTable hotkeys_;
    LayoutPreset legacyLayoutPreset_;
    std::map<std::string, LayoutPreset> monitorLayouts_;
    std::optional<std::string> keyboardTargetID_;
    PaletteMode paletteMode_ = PaletteMode::hidden;
    std::set<std::string> enabledMonitors_;
    std::set<std::string> knownMonitors_;
    bool hadDisplaySettingsAtLaunch_ = false;
    std::optional<std::string> settingsMonitorID_;
};

}  // namespace pivora

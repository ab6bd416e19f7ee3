// Construction of the settings store and its input settings: wheel modes, drag keys,
// shortcuts and the palette.
#include "settings/settings_store.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "log/log.h"
#include "settings/point_text.h"
#include "settings/settings_keys.h"

namespace pivora {
namespace {

// Either of these in the defaults means the displays were set up by an earlier launch. The
// other settings (shortcuts, modes, drag keys) are written by hand before a first launch too.
constexpr std::array<std::string_view, 2> displaySettingsOfEarlierLaunches{
    SettingsKey::displayModelVersion,
    SettingsKey::enabledMonitors,
};

// Loads the settings from the user defaults into members and writes changes back as they are made.
// Reading replaces missing or unknown text with a default, here an empty set for a missing list,
// and stores nothing. Setters update the member and the defaults before they publish, so a hook
// already sees the new state; publishing runs the specific hook, then the general one. The two
// wheel modes are kept from sharing a trigger, and the two drag keys are checked against each
// other when selected. A reload compares old and new members to decide which hooks to run.
std::set<std::string> readSet(const Defaults& defaults, std::string_view key) {
    const auto list = defaults.getStringList(key);
    return list ? std::set<std::string>(list->begin(), list->end()) : std::set<std::string>{};
}

std::map<std::string, LayoutPreset> readLayouts(const Defaults& defaults) {
    std::map<std::string, LayoutPreset> layouts;
    if (const auto stored = defaults.getStringMap(SettingsKey::monitorLayouts)) {
        for (const auto& [id, raw] : *stored) {
            // An entry whose text names no preset is dropped alone; the other displays keep
            // theirs.
            if (const auto preset = LayoutPreset::fromRawValue(raw)) layouts.emplace(id, *preset);
        }
    }
    return layouts;
}

}  // namespace

SettingsStore::SettingsStore(Defaults& defaults, Log& log, const DisplayRegistry& displays)
    : defaults_(defaults), log_(log), displays_(displays) {
    // Read here and not in readSettings(), so readAgain() leaves the legacy preset as it was at
    // launch.
    const std::string legacy = defaults_.getString(SettingsKey::layoutPreset).value_or("");
    legacyLayoutPreset_ = LayoutPreset::fromRawValue(legacy).value_or(LayoutPreset::leftRight);
    // Taken once at construction, before this store writes anything; asked later, the answer could
    // reflect keys written during the current run.
    hadDisplaySettingsAtLaunch_ = std::ranges::any_of(displaySettingsOfEarlierLaunches,
                                                      [&](std::string_view key) { return defaults_.contains(key); });
    readSettings();
}

// Assigns each setting it covers even when its key is missing, so a repeated read leaves no value
// behind from the earlier one.
void SettingsStore::readSettings() {
    const std::string mouse = defaults_.getString(SettingsKey::mouseMode).value_or("");
    mouseMode_ = MouseSwitchMode::fromRawValue(mouse).value_or(MouseSwitchMode::leftButton);
    const std::string monitor = defaults_.getString(SettingsKey::monitorSwitchMode).value_or("");
    monitorMode_ = MonitorSwitchMode::fromRawValue(monitor).value_or(MonitorSwitchMode::rightButton);
    // Stored data may pair two modes that conflict; the stored text is left until the next change.
    if (monitorMode_.conflicts(mouseMode_)) monitorMode_ = MonitorSwitchMode::off;

    const std::string drag = defaults_.getString(SettingsKey::dragKey).value_or("");
    // Stays empty when no valid key is stored, which lets dragKey() pick a default that avoids the
    // unregister key.
    chosenDragKey_ = DragRegisterKey::fromRawValue(drag);
    dragUnregisterKey_.reset();
    if (const auto unregister = defaults_.getString(SettingsKey::dragUnregisterKey)) {
        dragUnregisterKey_ = DragRegisterKey::fromRawValue(*unregister);
    }

    settingsMonitorID_ = defaults_.getString(SettingsKey::settingsMonitorID);
    enabledMonitors_ = readSet(defaults_, SettingsKey::enabledMonitors);
    knownMonitors_ = readSet(defaults_, SettingsKey::knownMonitors);
    keyboardTargetID_ = defaults_.getString(SettingsKey::keyboardTargetDisplay);
    const std::string palette = defaults_.getString(SettingsKey::monitorPaletteMode).value_or("");
    paletteMode_ = paletteModeFromRawValue(palette).value_or(PaletteMode::hidden);
    monitorLayouts_ = readLayouts(defaults_);
    readHotkeys();
}

// Runs readSettings() between two snapshots. Hooks start only after all settings are read, so none
// of them sees a half-updated store.
void SettingsStore::readAgain() {
    const auto modes = std::pair(mouseMode_, monitorMode_);
    const HotKeyTable hotkeys = hotkeys_;
    const PaletteMode palette = paletteMode_;
    const auto displaySettings = [this] {
        // The tuple holds copies, not references; otherwise the snapshot taken before the read
        // would change along with the members.
        return std::tuple(monitorLayouts_, enabledMonitors_, knownMonitors_, keyboardTargetID_, settingsMonitorID_);
    };
    const auto displaysBefore = displaySettings();
    readSettings();
    // Each hook once, for what the new text changed; the drag keys are read where they are used.
    if (modes != std::pair(mouseMode_, monitorMode_) && onMouseModeChanged) onMouseModeChanged();
    if (hotkeys != hotkeys_ && onHotkeysChanged) onHotkeysChanged();
    if (palette != paletteMode_ && onPaletteChanged) onPaletteChanged();
    if (displaysBefore != displaySettings() && onDisplaysChanged) onDisplaysChanged();
    // Runs even when none of the comparisons above found a difference.
    if (onChanged) onChanged();
}

// The register shortcuts can only be written by hand; a mistake there must not go unnoticed.
// The stored text is kept as it is until a shortcut changes.
void SettingsStore::readHotkeys() {
    // Cleared first, so a missing or unreadable table leaves no shortcuts instead of the previous
    // ones.
    hotkeys_.clear();
    if (!defaults_.contains(SettingsKey::hotkeys)) return;
    // This reason stands when the key exists but getString() yields nothing; decodeHotKeyTable()
    // overwrites it when the text itself is at fault.
    std::string why = "not a text";
    if (const auto text = defaults_.getString(SettingsKey::hotkeys)) {
        if (auto table = decodeHotKeyTable(*text, &why)) {
            hotkeys_ = std::move(*table);
            return;
        }
    }
    log("SETTINGS: \"" + std::string(SettingsKey::hotkeys) + "\" unreadable (" + why +
        ") — no shortcuts; the text stays until a shortcut is changed");
}

// The newest choice wins. With the monitor switch on option, choosing option here turns the
// monitor switch off through setMonitorMode(). That nested call publishes too, so
// onMouseModeChanged runs twice, both times after the two modes are settled.
void SettingsStore::setMouseMode(MouseSwitchMode mode) {
    mouseMode_ = mode;
    defaults_.setString(SettingsKey::mouseMode, mode.rawValue());
    log("SETTINGS: mouse switch = " + std::string(mode.rawValue()));
    if (monitorMode_.conflicts(mouseMode_)) {
        log("SETTINGS: monitor switch " + std::string(monitorMode_.rawValue()) + " conflicts with slot switch → off");
        setMonitorMode(MonitorSwitchMode::off);
    }
    publish(onMouseModeChanged);
}

void SettingsStore::setMonitorMode(MonitorSwitchMode mode) {
    monitorMode_ = mode;
    defaults_.setString(SettingsKey::monitorSwitchMode, mode.rawValue());
    log("SETTINGS: monitor switch = " + std::string(mode.rawValue()));
    // Mirror of the check in setMouseMode(). The mutual calls stop after one step, because off on
    // either side no longer conflicts.
    if (monitorMode_.conflicts(mouseMode_)) {
        log("SETTINGS: slot switch " + std::string(mouseMode_.rawValue()) + " conflicts with monitor switch → off");
        setMouseMode(MouseSwitchMode::off);
    }
    publish(onMouseModeChanged);
}

// Without a chosen key, takes the first default that is not the unregister key, so the result can
// move when that key changes. If the loop finds none it returns the first default, and
// activeUnregisterKey() then reports none because the two are equal.
DragRegisterKey SettingsStore::dragKey() const {
    if (chosenDragKey_) return *chosenDragKey_;
    for (const DragRegisterKey key : DragRegisterKey::defaults()) {
        if (key != dragUnregisterKey_) return key;
    }
    return DragRegisterKey::defaults().front();
}

bool SettingsStore::selectDragKey(DragRegisterKey key) {
    // Keys with a zero mask are exempt, so both settings may hold the same one.
    if (key.mask() != 0 && dragUnregisterKey_ == key) {
        log("SETTINGS: drag register key " + key.rawValue() + " refused — used by the drag unregister key");
        return false;
    }
    // Picking the key already in effect stores nothing. If it was a default, chosenDragKey_ stays
    // empty and the default can still give way to a later unregister key.
    if (key != dragKey()) setDragKey(key);
    return true;
}

bool SettingsStore::selectDragUnregisterKey(std::optional<DragRegisterKey> key) {
    // Only a chosen register key blocks the choice. While chosenDragKey_ is empty, dragKey() steps
    // past the new unregister key to another default.
    if (key && key->mask() != 0 && dragKeyChosen() && *key == dragKey()) {
        log("SETTINGS: drag unregister key " + key->rawValue() + " refused — used by the drag register key");
        return false;
    }
    if (key != dragUnregisterKey_) setDragUnregisterKey(key);
    return true;
}

std::optional<DragRegisterKey> SettingsStore::activeUnregisterKey() const {
    // Compares again at the point of use because readSettings() accepts stored drag keys without
    // checking them against each other; on a clash the register key wins.
    if (dragUnregisterKey_ && dragUnregisterKey_->mask() != 0 && *dragUnregisterKey_ != dragKey()) {
        return dragUnregisterKey_;
    }
    return std::nullopt;
}

void SettingsStore::setDragKey(DragRegisterKey key) {
    chosenDragKey_ = key;
    defaults_.setString(SettingsKey::dragKey, key.rawValue());
    log("SETTINGS: drag register key = " + key.rawValue());
    // Passes no specific hook, so only onChanged runs.
    publish({});
}

void SettingsStore::setDragUnregisterKey(std::optional<DragRegisterKey> key) {
    dragUnregisterKey_ = key;
    if (key) {
        defaults_.setString(SettingsKey::dragUnregisterKey, key->rawValue());
    } else {
        // Unset is stored as a missing key, which readSettings() reads back as no unregister key.
        defaults_.remove(SettingsKey::dragUnregisterKey);
    }
    log("SETTINGS: drag unregister key = " + (key ? key->rawValue() : "unset"));
    publish({});
}

void SettingsStore::setHotkey(HotKeyAction action, std::optional<HotKeySpec> spec) {
    if (spec) {
        // A key combination belongs to one action at a time: giving it to a second action takes it
        // from the first. Only key code and modifiers count, since the display text can differ for
        // the same keys.
        std::erase_if(hotkeys_, [&](const auto& entry) {
            return entry.first != action && entry.second.keyCode == spec->keyCode &&
                   entry.second.modifiers == spec->modifiers;
        });
        hotkeys_.insert_or_assign(action, *spec);
    } else {
        hotkeys_.erase(action);
    }
    saveHotkeys();
    log("SETTINGS: hotkey " + std::string(action.logName()) + " = " + (spec ? spec->display : "unassigned"));
    publish(onHotkeysChanged);
}

// Keeps the two register shortcuts, which can only be written by hand and so could not be set
// again from the interface.
void SettingsStore::resetHotkeys() {
    std::erase_if(hotkeys_, [](const auto& entry) {
        return entry.first != HotKeyAction::registerLeft && entry.first != HotKeyAction::registerRight;
    });
    saveHotkeys();
    publish(onHotkeysChanged);
}

// Builds the text afresh through keyText instead of using the stored display text, so it follows
// the layout keyText reports at the time of the call.
std::string SettingsStore::display(HotKeyAction action) const {
    const auto found = hotkeys_.find(action);
    return found == hotkeys_.end() ? "未設定" : found->second.shownText(keyText);
}

// Writes the whole table, so the first shortcut change also replaces a stored text that
// readHotkeys() could not read.
void SettingsStore::saveHotkeys() { defaults_.setString(SettingsKey::hotkeys, encodeHotKeyTable(hotkeys_)); }

void SettingsStore::setPaletteMode(PaletteMode mode) {
    // An unchanged mode returns before anything is stored, logged or published.
    if (mode == paletteMode_) return;
    paletteMode_ = mode;
    defaults_.setString(SettingsKey::monitorPaletteMode, rawValue(mode));
    log("SETTINGS: monitor palette = " + std::string(rawValue(mode)));
    publish(onPaletteChanged);
}

// Parsed from the defaults on each call and not kept in a member, so it needs no reload; a missing
// or malformed text gives none.
std::optional<Point> SettingsStore::paletteOrigin() const {
    const std::optional<std::string> text = defaults_.getString(SettingsKey::monitorPaletteOrigin);
    return text ? parsePointText(*text) : std::nullopt;
}

void SettingsStore::log(const std::string& message) const { log_.write(message); }

void SettingsStore::publish(const std::function<void()>& hook) const {
    // Both callbacks are optional, and calling an empty std::function would throw.
    if (hook) hook();
    if (onChanged) onChanged();
}

}  // namespace pivora

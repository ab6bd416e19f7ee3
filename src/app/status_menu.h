// The status menu as plain rows, built afresh from the state of the moment it opens: the
// permission notice, the settings, restore, start-at-login, palette and realign commands,
// the diagnostics submenu while Alt or Shift is held, and quit. The tray item turns the rows into a
// Qt menu; nothing here knows Qt.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/hot_keys.h"
#include "display/display_registry.h"
#include "engine/slot_snapshot.h"
#include "persistence/uuid.h"
#include "settings/palette_mode.h"

namespace pivora {

struct MenuRow {
    enum class Check { none, off, on };

    std::string title;  // empty for a separator
    bool enabled = true;
    Check check = Check::none;
    std::function<void()> action;  // none: a line that only informs
    std::vector<MenuRow> children;
    bool submenu = false;  // the row opens `children`, even when there are none

    bool isSeparator() const { return title.empty(); }
    static MenuRow separator() { return {}; }
};

// The commands the rows carry; an unset one leaves its row without action.
struct StatusMenuActions {
    std::function<void()> openAccessibilityGuide;
    std::function<void()> openSettings;
    std::function<void()> openRestoreCandidates;
    std::function<void()> toggleLoginItem;
    std::function<void()> togglePalette;
    std::function<void()> realignAll;
    std::function<void(const Uuid&)> showEntry;
    std::function<void(const Uuid&)> removeEntry;
    std::function<void()> openLog;
    std::function<void()> clearAll;
    std::function<void()> quit;
};

// One shortcut the last registration pass tried.
struct HotKeyStatusRow {
    std::string label;  // its keys, two blanks and the action's title
    HotKeyResult result = HotKeyResult::registered;
};

struct StatusMenuState {
    bool trusted = true;
    bool restoring = true;                  // the build restores registrations
    std::optional<std::size_t> candidates;  // stored restore candidates; none without a document
    bool startsAtLogin = false;
    PaletteMode palette = PaletteMode::hidden;
    SlotSnapshot snapshot;
    bool diagnostics = false;  // Alt or Shift was held as the menu opened
    // Read for the diagnostics only.
    std::vector<HotKeyStatusRow> hotKeys;
    std::vector<std::string> recentLog;  // oldest first
};

// How many log lines the diagnostics show, the newest.
inline constexpr std::size_t statusMenuLogLines = 20;

// The rows top to bottom; `displays` names and orders the slots of the diagnostics.
std::vector<MenuRow> statusMenuRows(const StatusMenuState& state, const DisplayRegistry& displays,
                                    const StatusMenuActions& actions);

}  // namespace pivora

// The work the settings window asks of the shell, which owns the engine: the window's views
// never touch the slot engine themselves.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "display/slot_key.h"
#include "persistence/uuid.h"
#include "settings/hot_key_action.h"

namespace pivora {

struct OpenWindow;

// Every closure starts as one that does nothing, so a value the shell never filled in can
// still be called.
struct SettingsActions {
    // A registered window to another slot, in front there.
    std::function<void(const Uuid& id, const SlotKey& target)> move = [](const Uuid&, const SlotKey&) {};
    std::function<void(const Uuid& id)> remove = [](const Uuid&) {};
    // A registered window to another slot, at a position of its list (from 0).
    std::function<void(const Uuid& id, const SlotKey& target, int position)> moveAt = [](const Uuid&, const SlotKey&,
                                                                                         int) {};
    // Rows of one slot's list moved before the row at `destination`.
    std::function<void(const SlotKey& slot, const std::set<int>& positions, int destination)> reorder =
        [](const SlotKey&, const std::set<int>&, int) {};
    std::function<void(HotKeyAction action)> startRecording = [](HotKeyAction) {};
    std::function<void(HotKeyAction action)> clearHotkey = [](HotKeyAction) {};
    std::function<void()> resetHotkeys = [] {};
    std::function<void(const OpenWindow& window, const SlotKey& target)> assignOpen = [](const OpenWindow&,
                                                                                         const SlotKey&) {};
    // Every registered window of one display.
    std::function<void(const std::string& display)> unregisterDisplay = [](const std::string&) {};
};

}  // namespace pivora

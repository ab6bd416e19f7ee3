// The entries of the operation section's four pickers: each option's value, its text, and
// whether the other picker of its pair already uses it (then disabled, its text suffixed
// with where it is used).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/drag_register_key.h"
#include "settings/monitor_switch_mode.h"
#include "settings/mouse_switch_mode.h"

namespace pivora {

template <typename Value>
struct PickerOption {
    Value value;
    std::string text;
    bool enabled = true;

    friend bool operator==(const PickerOption&, const PickerOption&) = default;
};

// Slot switching, with the display switch set to `monitorMode`.
std::vector<PickerOption<MouseSwitchMode>> slotSwitchOptions(MonitorSwitchMode monitorMode);
// Display switching, with the slot switch set to `mouseMode`.
std::vector<PickerOption<MonitorSwitchMode>> displaySwitchOptions(MouseSwitchMode mouseMode);
// The register key, every combination and "未設定" last.
std::vector<PickerOption<DragRegisterKey>> dragKeyOptions(std::optional<DragRegisterKey> unregisterKey);
// The unregister key: "未設定" (none) first, then every combination.
std::vector<PickerOption<std::optional<DragRegisterKey>>> dragUnregisterKeyOptions(DragRegisterKey registerKey);

// The position of `value` among `options`; -1 when it has none.
template <typename Value>
int optionIndex(const std::vector<PickerOption<Value>>& options, const Value& value) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].value == value) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pivora

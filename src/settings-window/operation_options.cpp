// The operation pickers' entries.
#include "settings-window/operation_options.h"

namespace pivora {
namespace {

template <typename Value>
PickerOption<Value> option(Value value, std::string text, bool used, std::string_view usedNote) {
    if (used) text += usedNote;
    return {std::move(value), std::move(text), !used};
}

}  // namespace

std::vector<PickerOption<MouseSwitchMode>> slotSwitchOptions(MonitorSwitchMode monitorMode) {
    std::vector<PickerOption<MouseSwitchMode>> options;
    for (const MouseSwitchMode mode : MouseSwitchMode::allCases()) {
        options.push_back(option(mode, std::string(mode.title()), monitorMode.conflicts(mode),
                                 MouseSwitchMode::usedByMonitorSwitchNote));
    }
    return options;
}

std::vector<PickerOption<MonitorSwitchMode>> displaySwitchOptions(MouseSwitchMode mouseMode) {
    std::vector<PickerOption<MonitorSwitchMode>> options;
    for (const MonitorSwitchMode mode : MonitorSwitchMode::allCases()) {
        options.push_back(option(mode, std::string(mode.title()), mode.conflicts(mouseMode),
                                 MonitorSwitchMode::usedBySlotSwitchNote));
    }
    return options;
}

std::vector<PickerOption<DragRegisterKey>> dragKeyOptions(std::optional<DragRegisterKey> unregisterKey) {
    std::vector<PickerOption<DragRegisterKey>> options;
    for (const DragRegisterKey key : DragRegisterKey::allCases()) {
        const bool used = key.mask() != 0 && unregisterKey && unregisterKey->mask() == key.mask();
        options.push_back(option(key, key.title(), used, DragRegisterKey::usedByUnregisterKeyNote));
    }
    return options;
}

std::vector<PickerOption<std::optional<DragRegisterKey>>> dragUnregisterKeyOptions(DragRegisterKey registerKey) {
    std::vector<PickerOption<std::optional<DragRegisterKey>>> options{{std::nullopt, DragRegisterKey().title(), true}};
    for (const DragRegisterKey key : DragRegisterKey::allCases()) {
        if (key.mask() == 0) continue;
        const bool used = key.mask() == registerKey.mask();
        options.push_back(option(std::optional(key), key.title(), used, DragRegisterKey::usedByRegisterKeyNote));
    }
    return options;
}

}  // namespace pivora

// The action table and the titles built from a layout's slot names.
#include "settings/hot_key_action.h"

#include <algorithm>
#include <array>

#include "settings/enum_table.h"

namespace pivora {
namespace {

using A = HotKeyAction;

struct Definition {
    HotKeyAction value;
    std::string_view logName;
    std::string_view title;
    bool isForward;
    int slot;  // the slot a register or switch action names; -1 for the display actions
};

constexpr auto definitions = enumTable<Definition>({
    {A::registerLeft, "REGISTER_LEFT", "前面ウインドウを左へ登録", false, 0},
    {A::registerRight, "REGISTER_RIGHT", "前面ウインドウを右へ登録", false, 1},
    {A::leftNext, "SWITCH_LEFT", "左枠：次", true, 0},
    {A::rightNext, "SWITCH_RIGHT", "右枠：次", true, 1},
    {A::leftPrev, "SWITCH_LEFT_PREV", "左枠：前", false, 0},
    {A::rightPrev, "SWITCH_RIGHT_PREV", "右枠：前", false, 1},
    {A::slot3Next, "SWITCH_SLOT3", "スロット3：次", true, 2},
    {A::slot3Prev, "SWITCH_SLOT3_PREV", "スロット3：前", false, 2},
    {A::slot4Next, "SWITCH_SLOT4", "スロット4：次", true, 3},
    {A::slot4Prev, "SWITCH_SLOT4_PREV", "スロット4：前", false, 3},
    {A::monitorNext, "MONITOR_NEXT", "操作対象モニター切替：次へ", true, -1},
    {A::monitorPrev, "MONITOR_PREV", "操作対象モニター切替：前へ", false, -1},
});

// The slot's Japanese name in the layout, or none when the layout has no such slot.
std::optional<std::string_view> jaName(LayoutPreset preset, int slot) {
    const auto names = preset.jaNames();
    if (slot < static_cast<int>(names.size())) return names[slot];
    return std::nullopt;
}

std::string numberedSlot(int slot) { return "スロット" + std::to_string(slot + 1); }

}  // namespace

std::span<const HotKeyAction> HotKeyAction::allCases() { return definitions.values(); }

std::optional<HotKeyAction> HotKeyAction::fromRawValue(int raw) {
    const std::span<const HotKeyAction> all = definitions.values();
    if (raw < 1 || raw > static_cast<int>(all.size())) return std::nullopt;
    return all[raw - 1];
}

std::string_view HotKeyAction::logName() const { return definitions.row(*this).logName; }

std::string_view HotKeyAction::title() const { return definitions.row(*this).title; }

bool HotKeyAction::isForward() const { return definitions.row(*this).isForward; }

std::optional<SlotID> HotKeyAction::slot() const {
    const int slot = definitions.row(*this).slot;
    if (slot < 0) return std::nullopt;
    return SlotID{slot};
}

std::string HotKeyAction::title(LayoutPreset preset) const {
    const Definition& d = definitions.row(*this);
    if (d.slot < 0) return std::string(d.title);
    const std::optional<std::string_view> name = jaName(preset, d.slot);
    if (isRegister()) {
        return "前面ウインドウを" + (name ? std::string(*name) : numberedSlot(d.slot)) + "へ登録";
    }
    const std::string slotText = name ? std::string(*name) + "枠" : numberedSlot(d.slot);
    return slotText + "：" + (d.isForward ? "次" : "前");
}

std::vector<HotKeyAction> HotKeyAction::settingsActions(LayoutPreset preset) {
    static constexpr std::array<std::array<Kind, 2>, 4> pairs{{
        {leftPrev, leftNext},
        {rightPrev, rightNext},
        {slot3Prev, slot3Next},
        {slot4Prev, slot4Next},
    }};
    std::vector<HotKeyAction> rows;
    for (std::size_t cell = 0; cell < preset.cellCount(); ++cell) {
        const auto& pair = pairs[std::min(cell, pairs.size() - 1)];
        rows.insert(rows.end(), pair.begin(), pair.end());
    }
    rows.push_back(monitorNext);
    rows.push_back(monitorPrev);
    return rows;
}

}  // namespace pivora

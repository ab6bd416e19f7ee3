// The status menu's rows and its diagnostics submenu.
#include "app/status_menu.h"

#include <algorithm>
#include <ranges>

#include "settings/hot_key_refusal.h"

namespace pivora {
namespace {

MenuRow info(std::string title) {
    MenuRow row;
    row.title = std::move(title);
    row.enabled = false;
    return row;
}

MenuRow command(std::string title, const std::function<void()>& action) {
    MenuRow row;
    row.title = std::move(title);
    row.action = action;
    return row;
}

MenuRow nested(std::string title) {
    MenuRow row;
    row.title = std::move(title);
    row.submenu = true;
    return row;
}

MenuRow entryRow(const SlotSnapshot::Item& item, const StatusMenuActions& actions) {
    MenuRow row = nested(std::string(4, ' ') + (item.isCurrent ? "\u25B6\uFE0E" : "   ") + " " + item.label +
                         (item.warning || item.persistWarning ? "  \u26A0\uFE0E" : ""));
    if (item.warning) row.children.push_back(info("\u26A0\uFE0E サイズ: " + *item.warning));
    if (item.persistWarning) {
        row.children.push_back(info("\u26A0\uFE0E このウインドウは再起動後に登録が戻らない可能性があります"));
        row.children.push_back(info("    理由: " + *item.persistWarning));
    }
    const Uuid id = item.id;
    row.children.push_back(command("表示", [show = actions.showEntry, id] {
        if (show) show(id);
    }));
    row.children.push_back(command("登録解除", [remove = actions.removeEntry, id] {
        if (remove) remove(id);
    }));
    return row;
}

MenuRow slotList(const StatusMenuState& state, const DisplayRegistry& displays, const StatusMenuActions& actions) {
    std::vector<SlotKey> held;
    for (const auto& [key, items] : state.snapshot.slots) {
        if (!items.empty()) held.push_back(key);
    }
    MenuRow list = nested("枠と登録の一覧");
    for (const SlotKey& key : displays.withActiveKeys(std::move(held))) {
        const auto found = state.snapshot.slots.find(key);
        const std::vector<SlotSnapshot::Item> none;
        const std::vector<SlotSnapshot::Item>& items = found == state.snapshot.slots.end() ? none : found->second;
        list.children.push_back(info(displays.jaName(key) + "（" + std::to_string(items.size()) + "件）"));
        const auto unrestored = state.snapshot.unrestored.find(key);
        if (unrestored != state.snapshot.unrestored.end() && unrestored->second >= 1) {
            list.children.push_back(info("    再起動後に戻せなかった登録：" + std::to_string(unrestored->second) +
                                         "件（一覧から登録し直すと元の位置に戻ります）"));
        }
        for (const SlotSnapshot::Item& item : items) list.children.push_back(entryRow(item, actions));
        if (items.empty()) list.children.push_back(info("    （登録なし）"));
    }
    return list;
}

MenuRow diagnostics(const StatusMenuState& state, const DisplayRegistry& displays, const StatusMenuActions& actions) {
    MenuRow menu = nested("診断");
    menu.children.push_back(info(state.trusted ? "アクセシビリティ: 許可済み" : "アクセシビリティ: 未許可"));
    menu.children.push_back(MenuRow::separator());
    menu.children.push_back(slotList(state, displays, actions));

    MenuRow shortcuts = nested("ショートカット登録状況");
    for (const HotKeyStatusRow& row : state.hotKeys) {
        shortcuts.children.push_back(
            info(row.result == HotKeyResult::registered
                     ? row.label
                     : row.label + "  \u274C 登録できません（" + hotKeyRefusalReason(row.result) + "）"));
    }
    menu.children.push_back(std::move(shortcuts));

    MenuRow log = nested("最近のログ");
    const std::size_t skip = state.recentLog.size() - std::min(state.recentLog.size(), statusMenuLogLines);
    for (const std::string& line : state.recentLog | std::views::drop(skip)) log.children.push_back(info(line));
    menu.children.push_back(std::move(log));

    menu.children.push_back(command("ログファイルを開く", actions.openLog));
    menu.children.push_back(MenuRow::separator());
    menu.children.push_back(command("すべての登録を解除（診断用）", actions.clearAll));
    return menu;
}

}  // namespace

std::vector<MenuRow> statusMenuRows(const StatusMenuState& state, const DisplayRegistry& displays,
                                    const StatusMenuActions& actions) {
    std::vector<MenuRow> rows;
    if (!state.trusted) {
        rows.push_back(info("\u26A0\uFE0E アクセシビリティの許可が必要です"));
        rows.push_back(info("ウインドウの切り替えと登録に使います"));
        rows.push_back(command("アクセシビリティ許可の案内…", actions.openAccessibilityGuide));
        rows.push_back(MenuRow::separator());
    }
    rows.push_back(command("設定…", actions.openSettings));
    if (state.restoring) {
        MenuRow restore = command("前回の登録を復元…", actions.openRestoreCandidates);
        if (state.candidates) {
            restore.title += "（" + std::to_string(*state.candidates) + "件）";
        } else {
            restore.enabled = false;
        }
        rows.push_back(std::move(restore));
    }
    MenuRow login = command("ログイン時に自動起動", actions.toggleLoginItem);
    login.check = state.startsAtLogin ? MenuRow::Check::on : MenuRow::Check::off;
    rows.push_back(std::move(login));

    MenuRow palette = command("モニター選択パレットを表示", actions.togglePalette);
    palette.check = state.palette == PaletteMode::shown ? MenuRow::Check::on : MenuRow::Check::off;
    rows.push_back(std::move(palette));

    MenuRow realign = command("登録ウインドウを再配置", actions.realignAll);
    realign.enabled = std::ranges::any_of(state.snapshot.slots, [](const auto& slot) { return !slot.second.empty(); });
    rows.push_back(std::move(realign));

    if (state.diagnostics) {
        rows.push_back(MenuRow::separator());
        rows.push_back(diagnostics(state, displays, actions));
    }
    rows.push_back(MenuRow::separator());
    rows.push_back(command("オストレルを終了", actions.quit));
    return rows;
}

}  // namespace pivora

// The restore confirmation window's model.
#include "settings-window/restore_window_model.h"

namespace pivora {

std::optional<Uuid> RestoreWindowModel::selection(const std::string& rowID) const {
    const auto found = selection_.find(rowID);
    if (found == selection_.end()) return std::nullopt;
    return found->second;
}

void RestoreWindowModel::setRows(std::vector<RestoreRowModel> rows, std::string status) {
    std::set<std::string> validPicks;
    std::set<std::string> unknownPosition;
    for (const RestoreRowModel& row : rows) {
        for (const RestoreOptionModel& option : row.options) validPicks.insert(row.id() + "#" + option.id.text());
        if (!row.positionKnown) unknownPosition.insert(row.id());
    }
    rows_ = std::move(rows);
    ++listing_;
    std::erase_if(selection_,
                  [&](const auto& pick) { return !validPicks.contains(pick.first + "#" + pick.second.text()); });
    std::erase_if(acknowledged_, [&](const std::string& id) { return !unknownPosition.contains(id); });
    status_ = std::move(status);
    busy_ = false;
    onChange();
}

void RestoreWindowModel::setBusy() {
    busy_ = true;
    onChange();
}

void RestoreWindowModel::select(const std::string& rowID, std::optional<Uuid> option) {
    if (option) selection_.insert_or_assign(rowID, *option);
    else selection_.erase(rowID);
    onChange();
}

void RestoreWindowModel::setAcknowledged(const std::string& rowID, bool on) {
    if (on) acknowledged_.insert(rowID);
    else acknowledged_.erase(rowID);
    onChange();
}

void RestoreWindowModel::clearChoices() {
    selection_.clear();
    acknowledged_.clear();
    status_.clear();
    onChange();
}

RestoreWindowModel::Picks RestoreWindowModel::picks() const {
    Picks picks;
    for (const RestoreRowModel& row : rows_) {
        if (const std::optional<Uuid> option = selection(row.id())) picks.emplace(row.key, *option);
    }
    return picks;
}

RestoreWindowModel::Acknowledged RestoreWindowModel::acknowledgedKeys() const {
    Acknowledged keys;
    for (const RestoreRowModel& row : rows_) {
        if (!row.positionKnown && acknowledged(row.id())) keys.insert(row.key);
    }
    return keys;
}

}  // namespace pivora

// What the restore confirmation window shows and what the user chose in it: the rows of the
// latest listing, the window picked per row, the rows whose append at the end of the slot
// the user accepted, the status line and whether work is under way. Every change calls
// onChange, which redraws the window. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "persistence/restore_candidates.h"
#include "persistence/restore_rows.h"
#include "persistence/uuid.h"

namespace pivora {

class RestoreWindowModel {
public:
    using Picks = std::unordered_map<CandidateRowKey, Uuid>;
    using Acknowledged = std::unordered_set<CandidateRowKey>;

    std::function<void()> onChange = [] {};

    const std::vector<RestoreRowModel>& rows() const { return rows_; }
    // Counts the listings delivered: the rows are new when it changed.
    int listing() const { return listing_; }
    const std::string& status() const { return status_; }
    bool busy() const { return busy_; }
    // The option picked for the row, by row id.
    std::optional<Uuid> selection(const std::string& rowID) const;
    bool acknowledged(const std::string& rowID) const { return acknowledged_.contains(rowID); }
    bool hasSelection() const { return !selection_.empty(); }

    // A listing: keeps only the picks of options it offers again (a new listing offers new
    // ids, so none) and the acknowledgements of rows still of unknown position; no longer busy.
    void setRows(std::vector<RestoreRowModel> rows, std::string status);
    void setBusy();
    // Nothing: the row has no pick.
    void select(const std::string& rowID, std::optional<Uuid> option);
    void setAcknowledged(const std::string& rowID, bool on);
    // The window closed: no pick, no acknowledgement, no status; the rows stay.
    void clearChoices();

    // The picks by row key, and the acknowledged rows of unknown position, in row order.
    Picks picks() const;
    Acknowledged acknowledgedKeys() const;

private:
    std::vector<RestoreRowModel> rows_;
    int listing_ = 0;
    std::unordered_map<std::string, Uuid> selection_;
    std::set<std::string> acknowledged_;
    std::string status_;
    bool busy_ = false;
};

}  // namespace pivora

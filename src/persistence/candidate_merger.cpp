// Merging a launch's skeleton drafts into the restore candidates.
#include "persistence/candidate_merger.h"

#include <algorithm>

namespace pivora {

namespace {

// By sameWindow: a record that gained a note since (gone at, kept because) is still the
// window its anchor names.
bool containsWindow(const std::vector<SavedWindow>& windows, const SavedWindow& window) {
    return std::any_of(windows.begin(), windows.end(),
                       [&window](const SavedWindow& other) { return other.sameWindow(window); });
}

// Turns the anchors of `group` that are among `lost` back into candidates lost at `now`.
void promoteLostAnchors(CandidateSlot& group, const std::vector<SavedWindow>& lost, double now,
                        std::vector<SavedWindow>& promoted) {
    bool changed = false;
    for (SkeletonEntry& entry : *group.entries) {
        if (!entry.anchor || !containsWindow(lost, *entry.anchor)) continue;
        entry.bundleID = entry.anchor->bundleID;
        entry.windowClass = entry.anchor->windowClass;
        promoted.push_back(*entry.anchor);
        entry.anchor.reset();
        entry.lostAt = now;
        changed = true;
    }
    if (changed) group.syncBundleIDs();
}

// The group of a draft's remaining items; nothing when none of them is lost.
std::optional<CandidateSlot> newGroup(const SkeletonDraft& draft, const std::vector<SavedWindow>& promoted,
                                      double now) {
    CandidateSlot group{draft.display, draft.slot, {}, std::vector<SkeletonEntry>{}, std::nullopt};
    bool anyLost = false;
    for (const SkeletonDraft::Item& item : draft.items) {
        if (containsWindow(promoted, item.record)) continue;
        anyLost = anyLost || item.lost;
        SkeletonEntry entry{item.record.bundleID, std::nullopt, item.wasCurrent, std::nullopt, item.record.windowClass};
        if (item.lost) entry.lostAt = now;
        else entry.anchor = item.record;
        group.entries->push_back(std::move(entry));
    }
    if (!anyLost) return std::nullopt;
    group.syncBundleIDs();
    return group;
}

}  // namespace

std::optional<RestoreCandidates> CandidateMerger::merge(const std::optional<RestoreCandidates>& existing,
                                                        const std::vector<SkeletonDraft>& drafts, double now) {
    std::vector<CandidateSlot> groups = existing ? existing->slots : std::vector<CandidateSlot>{};
    // An entry-less group without its own time ages with the document's; it keeps that
    // time once later launches move the document's forward.
    for (CandidateSlot& group : groups)
        if (!group.entries && !group.savedAt) group.savedAt = existing->savedAt;

    std::vector<SavedWindow> lost;
    for (const SkeletonDraft& draft : drafts)
        for (const SkeletonDraft::Item& item : draft.items)
            if (item.lost) lost.push_back(item.record);

    std::vector<SavedWindow> promoted;
    for (CandidateSlot& group : groups)
        if (group.entries) promoteLostAnchors(group, lost, now, promoted);

    for (const SkeletonDraft& draft : drafts)
        if (std::optional<CandidateSlot> group = newGroup(draft, promoted, now)) groups.push_back(std::move(*group));

    if (groups.empty()) return std::nullopt;
    const double existingSavedAt = existing ? existing->savedAt : 0;
    const double savedAt = lost.empty() && existing ? existingSavedAt : std::max(existingSavedAt, now);
    return RestoreCandidates{RestoreCandidates::currentVersion, savedAt, std::move(groups)};
}

}  // namespace pivora

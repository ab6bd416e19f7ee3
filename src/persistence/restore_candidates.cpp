// The derived candidate lists and the removal of confirmed candidates.
#include "persistence/restore_candidates.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "persistence/process_identity.h"

namespace pivora {

namespace {

// "libreoffice-writer" of the instance "libreoffice": a class its program names after itself.
bool namedAfter(const std::string& windowClass, const std::string& instance) {
    return windowClass.size() > instance.size() + 1 && windowClass.starts_with(instance) &&
           windowClass[instance.size()] == '-';
}

// The candidates of `group` that the rows name, anchored to their identity or removed.
void applyRows(CandidateSlot& group, const std::vector<const RestoreCandidates::ConfirmedRows::value_type*>& rows) {
    const std::vector<std::size_t> positions = group.candidatePositions();
    std::set<std::size_t> removed;
    for (const auto* row : rows) {
        const auto& [key, identity] = *row;
        if (key.index >= positions.size()) continue;
        if (!group.entries) {
            removed.insert(key.index);
            continue;
        }
        SkeletonEntry& entry = (*group.entries)[positions[key.index]];
        if (identity) {
            entry.anchor = *identity;
            entry.lostAt.reset();
        } else {
            removed.insert(positions[key.index]);
        }
    }
    const auto erase = [&removed](auto& list) {
        for (auto at = removed.rbegin(); at != removed.rend(); ++at)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
    };
    if (group.entries) {
        erase(*group.entries);
        group.syncBundleIDs();
    } else {
        erase(group.bundleIDs);
    }
}

}  // namespace

void CandidateSlot::syncBundleIDs() {
    if (!entries) return;
    bundleIDs.clear();
    for (const SkeletonEntry& entry : *entries)
        if (!entry.anchor) bundleIDs.push_back(entry.bundleID);
}

std::vector<std::size_t> CandidateSlot::candidatePositions() const {
    std::vector<std::size_t> positions;
    if (!entries) {
        positions.resize(bundleIDs.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        return positions;
    }
    for (std::size_t i = 0; i < entries->size(); ++i)
        if (!(*entries)[i].anchor) positions.push_back(i);
    return positions;
}

CandidateApplication CandidateSlot::application(std::size_t index) const {
    CandidateApplication application{bundleIDs.at(index)};
    if (entries) {
        const std::vector<std::size_t> positions = candidatePositions();
        if (index < positions.size()) application.windowClass = (*entries)[positions[index]].windowClass;
    }
    return application;
}

bool CandidateApplication::admits(const std::optional<std::string>& processBundleID) const {
    if (!processBundleID) return false;
    if (*processBundleID == bundleID || !isExecutableIdentity(bundleID)) return true;
    // Moved between runs: only a window of the lost one's class tells it is the program.
    return windowClass && sameProgramMoved(bundleID, *processBundleID);
}

bool CandidateApplication::admits(const std::optional<std::string>& processBundleID, const WindowKind& window) const {
    if (!admits(processBundleID)) return false;
    // The same executable: any of its windows, whatever class it took meanwhile (one can
    // change while we are stopped); those of the lost one's kind are offered first.
    if (isExecutableIdentity(bundleID) && *processBundleID == bundleID) return true;
    // Moved between runs: only the lost window's kind tells it is the program.
    if (windowClass) return isOfLostKind(window);
    return *processBundleID == bundleID || window.windowClass == bundleID;
}

bool CandidateApplication::isOfLostKind(const WindowKind& window) const {
    if (!windowClass || !window.windowClass) return false;
    if (window.windowClass == windowClass) return true;
    // Another document of the same program: two applications that one interpreter runs
    // name themselves apart in the instance too.
    return window.instance && namedAfter(*windowClass, *window.instance) &&
           namedAfter(*window.windowClass, *window.instance);
}

std::size_t RestoreCandidates::count() const {
    std::size_t total = 0;
    for (const CandidateSlot& group : slots) total += group.bundleIDs.size();
    return total;
}

std::optional<RestoreCandidates> RestoreCandidates::applying(const ConfirmedRows& rows,
                                                             const std::vector<CandidateSlot>& groups) const {
    RestoreCandidates result = *this;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<const ConfirmedRows::value_type*> ofGroup;
        for (const auto& row : rows)
            if (row.first.group == g) ofGroup.push_back(&row);
        if (ofGroup.empty()) continue;
        // Found by its whole value: a group changed since the listing is not the one the
        // rows were chosen from.
        const auto found = std::find(result.slots.begin(), result.slots.end(), groups[g]);
        if (found == result.slots.end()) continue;
        applyRows(*found, ofGroup);
    }
    std::erase_if(result.slots, [](const CandidateSlot& group) { return group.bundleIDs.empty(); });
    if (result.slots.empty()) return std::nullopt;
    return result;
}

}  // namespace pivora

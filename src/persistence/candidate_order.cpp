// The insertion index of a confirmed candidate.
#include "persistence/candidate_order.h"

namespace pivora {

namespace {

// Where entry `index` stands in the slot now: the one live window that is its anchor (by
// sameWindow, so that a note gained since does not hide it), or that the running
// confirmation placed for it. Nothing when none or several match.
std::optional<std::size_t> livePosition(const std::vector<SkeletonEntry>& entries, std::size_t index, std::size_t group,
                                        const std::vector<LiveToken>& live) {
    const SkeletonEntry& entry = entries[index];
    const std::size_t batch = LiveToken::batchOf(group, index);
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < live.size(); ++i) {
        const LiveToken& token = live[i];
        const bool matches =
            entry.anchor ? token.identity && token.identity->sameWindow(*entry.anchor) : token.batch == batch;
        if (!matches) continue;
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

}  // namespace

std::optional<std::size_t> CandidateOrder::insertionIndex(const std::optional<std::vector<SkeletonEntry>>& entries,
                                                          std::size_t target, std::size_t group,
                                                          const std::vector<LiveToken>& live) {
    if (!entries || target >= entries->size()) return std::nullopt;
    std::optional<std::size_t> predecessor;
    for (std::size_t i = target; i-- > 0 && !predecessor;) predecessor = livePosition(*entries, i, group, live);
    std::optional<std::size_t> successor;
    for (std::size_t i = target + 1; i < entries->size() && !successor; ++i)
        successor = livePosition(*entries, i, group, live);

    if (predecessor && successor) {
        if (*predecessor < *successor) return *predecessor + 1;
        return std::nullopt;  // the neighbours stand in the other order now
    }
    if (predecessor) return *predecessor + 1;
    if (successor) return successor;
    if (live.empty()) return std::size_t{0};
    return std::nullopt;
}

}  // namespace pivora

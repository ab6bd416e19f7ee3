// Folds the windows a launch lost into the stored restore candidates.
#pragma once

#include <optional>
#include <vector>

#include "persistence/restore_candidates.h"
#include "persistence/restore_plan.h"

namespace pivora {

class CandidateMerger {
public:
    CandidateMerger() = delete;

    // `existing` with the lost items of `drafts` added at `now` (seconds since 1970): an
    // anchor that is now lost becomes a candidate again in its group, and every other draft
    // that lost windows becomes a new group (groups are never joined). Nothing when no
    // group results.
    static std::optional<RestoreCandidates> merge(const std::optional<RestoreCandidates>& existing,
                                                  const std::vector<SkeletonDraft>& drafts, double now);
};

}  // namespace pivora

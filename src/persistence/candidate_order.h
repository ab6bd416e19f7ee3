// Where in its slot a confirmed restore candidate belongs, from the windows around it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "persistence/restore_candidates.h"

namespace pivora {

class CandidateOrder {
public:
    CandidateOrder() = delete;

    // The index among the slot's current windows (`live`, in slot order) at which entry
    // `target` of group `group` goes: behind the nearest earlier entry found in the slot,
    // else in front of the nearest later one, else at 0 in an empty slot. Nothing when the
    // group has no entries, the target lies outside them, the neighbours found stand in the
    // other order, or no neighbour is found in a slot that holds windows.
    static std::optional<std::size_t> insertionIndex(const std::optional<std::vector<SkeletonEntry>>& entries,
                                                     std::size_t target, std::size_t group,
                                                     const std::vector<LiveToken>& live);
};

}  // namespace pivora

// One listing of the restore candidates, made on the worker from live facts read once for it:
// a row per candidate with the open windows of its application that may fill it, nearest its
// slot first and labelled apart; the options by id; the rows whose former place in their slot
// is not known now.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "desktop/element.h"
#include "desktop/processes.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "persistence/candidate_matcher.h"
#include "persistence/restore_candidates.h"
#include "persistence/restore_environment.h"
#include "persistence/restore_rows.h"

namespace pivora {

struct CandidateListing {
    // Per slot that holds windows (display, "|", slot index), its windows in slot order.
    using LiveTokens = std::unordered_map<std::string, std::vector<LiveToken>>;

    // What the listing reads of the desktop and the slot engine, all read before it starts.
    struct Facts {
        const RestoreEnvironment& env;
        const std::vector<Element>& registered;
        const LiveTokens& live;
        Processes& processes;
        CandidateMatcher::TitleReader title;
        const DisplayRegistry& displays;
        DisplayRegistry::State displayState;
        SlotFrames slotFrames;  // a registered window stood on its slot's frame
    };

    static CandidateListing make(const RestoreCandidates& document, const Facts& facts);

    std::vector<RestoreRowModel> rows;  // in document order
    CandidateMatcher::Options options;
    std::unordered_set<CandidateRowKey> needsAck;

private:
    // The row of the candidate `index` of the document's slot `group`, with its options.
    // `positions`: the slot's candidatePositions().
    void add(const CandidateSlot& slot, std::size_t group, std::size_t index, const std::vector<std::size_t>& positions,
             const Facts& facts);
};

}  // namespace pivora

// The restore candidates: per slot that lost windows at a launch, the slot's windows as
// they stood, so that the user can fill the lost ones with open windows of the same
// applications later. Nothing here is ever registered automatically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/saved_registrations.h"

namespace pivora {

// One window of a slot as it stood: a candidate (lost) or an anchor (still there).
struct SkeletonEntry {
    std::string bundleID;
    // The saved identity of a window that was still there or has been filled since; none
    // for a candidate.
    std::optional<SavedWindow> anchor{};
    std::optional<bool> wasCurrent{};  // the slot showed it
    std::optional<double> lostAt{};    // seconds since 1970; candidates only
    // The class of its window, which tells it from the other kinds of windows of the same
    // program; none in older entries.
    std::optional<std::string> windowClass{};

    friend bool operator==(const SkeletonEntry&, const SkeletonEntry&) = default;
};

// What a candidate asks of the open windows that may fill it.
struct CandidateApplication {
    std::string bundleID;
    std::optional<std::string> windowClass{};  // of the lost window; none when not known

    // Whether a process with this bundle identifier may show a window that fills it: the
    // same program, or, where the lost window's class is known, the program moved between
    // runs (sameProgramMoved).
    bool admits(const std::optional<std::string>& processBundleID) const;
    // What a window says of its kind: WM_CLASS's two halves.
    struct WindowKind {
        std::optional<std::string> windowClass{};
        std::optional<std::string> instance{};  // the name its program runs under
    };
    // Whether a window of that kind, of a process with that bundle identifier, fills it:
    // any window of the same executable; of a program moved between runs, one of the lost
    // window's kind (isOfLostKind). A candidate saved before bundle identifiers named
    // programs names a window class.
    bool admits(const std::optional<std::string>& processBundleID, const WindowKind& window) const;
    // Whether the window is of the lost window's class, or of a class the program names per
    // document after itself ("libreoffice-writer", "libreoffice-calc" of the instance
    // "libreoffice"). False when the lost window's class is not known.
    bool isOfLostKind(const WindowKind& window) const;
};

// The candidates one launch found in one slot.
struct CandidateSlot {
    std::string display;
    int slot = 0;
    // One per candidate, in order; with entries, those of the entries without an anchor.
    std::vector<std::string> bundleIDs;
    // The slot's windows in slot order; none in groups written before entries existed.
    std::optional<std::vector<SkeletonEntry>> entries{};
    // When an entry-less group's candidates were lost; none: the document's time.
    std::optional<double> savedAt{};

    // Derives bundleIDs from the entries; a group without entries is left alone.
    void syncBundleIDs();
    // Per candidate, its index in the entries; without entries, 0 up to the candidate count.
    std::vector<std::size_t> candidatePositions() const;
    // What candidate `index` (below bundleIDs.size()) asks of the windows that may fill it.
    CandidateApplication application(std::size_t index) const;

    friend bool operator==(const CandidateSlot&, const CandidateSlot&) = default;
};

// One row of the confirmation window: candidate `index` of group `group` as listed.
struct CandidateRowKey {
    std::string display;
    int slot = 0;
    std::size_t group = 0;
    std::size_t index = 0;

    friend bool operator==(const CandidateRowKey&, const CandidateRowKey&) = default;
};

}  // namespace pivora

template <>
struct std::hash<pivora::CandidateRowKey> {
    std::size_t operator()(const pivora::CandidateRowKey& key) const noexcept {
        std::size_t h = std::hash<std::string>{}(key.display);
        for (const std::size_t part : {std::size_t(key.slot), key.group, key.index}) h = h * 131 + part;
        return h;
    }
};

namespace pivora {

// One window now in a slot, as the insertion order sees it.
struct LiveToken {
    // Its saved identity as far as it can be proven now.
    std::optional<SavedWindow> identity{};
    // For a window placed by the running confirmation, batchOf(group, entry position) of
    // the candidate it filled; none for a window the slot held before.
    std::optional<std::size_t> batch{};

    static std::size_t batchOf(std::size_t group, std::size_t entry) { return group * 10000 + entry; }

    friend bool operator==(const LiveToken&, const LiveToken&) = default;
};

struct RestoreCandidates {
    static constexpr int currentVersion = 1;
    // The identity filled in for a confirmed row; none for a row the user discarded.
    using ConfirmedRows = std::unordered_map<CandidateRowKey, std::optional<SavedWindow>>;

    int version = currentVersion;
    double savedAt = 0;                // seconds since 1970 of the last change that added candidates
    std::vector<CandidateSlot> slots;  // in the order they were added

    // The number of candidate rows.
    std::size_t count() const;

    // Without the rows a confirmation registered or discarded: each listed group (`groups`,
    // as the rows index them) found here unchanged has its rows' candidates anchored to
    // their identity or removed; groups left without candidates go. Nothing when none is
    // left. A listed group no longer found, or a row beyond its candidates, is skipped.
    std::optional<RestoreCandidates> applying(const ConfirmedRows& rows,
                                              const std::vector<CandidateSlot>& groups) const;

    friend bool operator==(const RestoreCandidates&, const RestoreCandidates&) = default;
};

}  // namespace pivora

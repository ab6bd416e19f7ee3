// The open windows that may fill a restore candidate, and the test of the user's picks
// against the desktop as it is now.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/restore_candidates.h"
#include "persistence/restore_environment.h"
#include "persistence/uuid.h"

namespace pivora {

// When a process started, and which clock said so.
struct ProcessStart {
    double time = 0;                    // seconds since 1970
    std::optional<std::string> source;  // "sysctl" for the kernel's start; none for the launch date
    std::optional<BootStart> boot{};    // the same start in its boot's clock ticks, where known

    friend bool operator==(const ProcessStart&, const ProcessStart&) = default;
};

// One open window offered for a candidate.
struct CandidateOption {
    Uuid id;  // new for each listing
    std::int32_t pid = 0;
    std::string bundleID;  // the process's
    ProcessStart start;
    std::optional<std::uint32_t> windowID;  // the window-server number when the frame tells it
    Rect frame;
    Element element;
    std::string title;
    std::optional<std::string> windowClass{};
};

class CandidateMatcher {
public:
    using TitleReader = std::function<std::string(const Element& window)>;
    // The option the user chose for each row.
    using Picks = std::unordered_map<CandidateRowKey, Uuid>;
    using Options = std::unordered_map<Uuid, CandidateOption>;

    struct Accepted {
        CandidateRowKey row;
        CandidateOption option;
    };
    struct Refused {
        CandidateRowKey row;
        std::string reason;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct Confirmation {
        std::vector<Accepted> accepted;  // by group, then index
        std::vector<Refused> refused;    // likewise
    };

    CandidateMatcher() = delete;

    // The standard windows with a known frame, in the desktop's order, of each process in
    // `pids` (in order) with a known start, that fill a candidate of `application`, leaving
    // out the windows that are among `registered`; those of the lost window's kind first.
    // `title` reads each offered window's title.
    static std::vector<CandidateOption> options(const CandidateApplication& application,
                                                const std::vector<std::int32_t>& pids, const RestoreEnvironment& env,
                                                const std::vector<Element>& registered, const TitleReader& title);
    // The options, the one nearest `place` (where the lost window stood) first: the window
    // that took its place is the likely pick. Those of `lostClass` (the lost window's class,
    // where known) stay before the others; options as near as each other keep their order.
    static void nearestFirst(std::vector<CandidateOption>& options, const Rect& place,
                             const std::optional<std::string>& lostClass = std::nullopt);

    // Each pick accepted with its option, or refused: not an option of the listing, the
    // same option picked in two rows, the row's display not active, or what `revalidate`
    // says.
    static Confirmation confirm(const Picks& picks, const Options& options, const RestoreEnvironment& env,
                                const std::vector<Element>& registered);

    // Nothing while the option is still the same free standard window of the same process
    // instance (its start unchanged to the last digit) at the same frame; else the reason.
    static std::optional<std::string> revalidate(const CandidateOption& option, const RestoreEnvironment& env,
                                                 const std::vector<Element>& registered);
};

}  // namespace pivora

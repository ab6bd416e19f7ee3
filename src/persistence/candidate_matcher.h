// The open windows that may fill a restore candidate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/restore_environment.h"
#include "persistence/uuid.h"

namespace pivora {

// When a process started, and which clock said so.
struct ProcessStart {
    double time = 0;                    // seconds since 1970
    std::optional<std::string> source;  // "sysctl" for the kernel's start; none for the launch date

    friend bool operator==(const ProcessStart&, const ProcessStart&) = default;
};

// One open window offered for a candidate.
struct CandidateOption {
    Uuid id;  // new for each listing
    std::int32_t pid = 0;
    std::string bundleID;
    ProcessStart start;
    std::optional<std::uint32_t> windowID;  // the window-server number when the frame tells it
    Rect frame;
    Element element;
    std::string title;
};

class CandidateMatcher {
public:
    using TitleReader = std::function<std::string(const Element& window)>;

    CandidateMatcher() = delete;

    // The standard windows with a known frame, in the desktop's order, of each process in
    // `pids` (in order) that is an application of `bundleID` with a known start, leaving out
    // the windows that are among `registered`. `title` reads each offered window's title.
    static std::vector<CandidateOption> options(const std::string& bundleID, const std::vector<std::int32_t>& pids,
                                                const RestoreEnvironment& env, const std::vector<Element>& registered,
                                                const TitleReader& title);
};

}  // namespace pivora

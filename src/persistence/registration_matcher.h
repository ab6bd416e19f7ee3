// Which window-server window an accessibility window is, and whether a saved or proven
// identity still names the same window of the same process. Decides from the facts of a
// RestoreEnvironment alone; reads nothing else and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/restore_environment.h"
#include "persistence/saved_registrations.h"
#include "persistence/window_proof.h"

namespace pivora {

class RegistrationMatcher {
public:
    // How a window was identified: the proof's method, and the reason given with it.
    static constexpr std::string_view byWindowNumber = "window number";
    static constexpr std::string_view byUniqueFrame = "unique frame";
    static constexpr std::string_view byExclusion = "only window left at this frame";
    static constexpr std::string_view byHitTest = "front of stack (hit-test)";

    // A window the slot engine holds, with its proof if it has one.
    struct Registered {
        Element element;
        std::optional<WindowProof> proof;
    };

    // A proof, with its method as the reason; or no proof and the reason it was refused.
    struct ProveResult {
        std::optional<WindowProof> proof;
        std::string reason;
    };

    // The counts of a list of accessibility identifiers: present (not empty), absent
    // (the rest) and duplicated (present ones whose text occurs more than once).
    struct IdentifierCounts {
        std::size_t present = 0;
        std::size_t absent = 0;
        std::size_t duplicated = 0;
        friend bool operator==(const IdentifierCounts&, const IdentifierCounts&) = default;
    };

    RegistrationMatcher() = delete;

    // Nothing when the saved process id still belongs to the same process instance (same
    // bundle identifier and start), else the reason.
    static std::optional<std::string> sameProcess(const SavedWindow& saved, const RestoreEnvironment& env);

    // The same process still owns the saved window number.
    static bool stillValid(const SavedWindow& saved, const RestoreEnvironment& env);

    // The one window-server window of the process at that frame; nothing when none or
    // several lie near it.
    static std::optional<std::uint32_t> windowID(std::int32_t pid, const std::optional<Rect>& frame,
                                                 const RestoreEnvironment& env);

    // Nothing while the proof still holds for the process id, else the reason.
    static std::optional<std::string> proofBroken(const WindowProof& proof, std::int32_t pid,
                                                  const RestoreEnvironment& env);

    // Which window-server window `element` (a window of `pid`) is. Where the desktop names
    // the element's window number, that window must be the process's and lie at the
    // element's frame. Otherwise the frames decide: the only window of the process at the
    // frame; of a stack at one frame, the `claimed` window when the caller found it in
    // front by a hit test (`hitTest`), else the one window left when every other window of
    // the stack is registered with an intact proof. A `claimed` number (the window the
    // caller believes it is) that the facts contradict is refused.
    static ProveResult prove(const Element& element, std::int32_t pid, std::optional<std::uint32_t> claimed,
                             bool hitTest, const std::vector<Registered>& registered, const RestoreEnvironment& env);

    static IdentifierCounts identifierCounts(const std::vector<std::optional<std::string>>& identifiers);
};

}  // namespace pivora

// Which window-server window an accessibility window is, and whether a saved or proven
// identity still names the same window of the same process. Decides from the facts of a
// RestoreEnvironment alone; reads nothing else and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/element.h"
#include "desktop/geometry.h"
#include "persistence/cgwindow_fact.h"
#include "persistence/live_slot.h"
#include "persistence/not_saved.h"
#include "persistence/restore_environment.h"
#include "persistence/restore_plan.h"
#include "persistence/saved_registrations.h"
#include "persistence/stack_front_check.h"
#include "persistence/stack_front_facts.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"

namespace pivora {

class RegistrationMatcher {
public:
    // How a window was identified: the proof's method, and the reason given with it.
    static constexpr std::string_view byWindowNumber = "window number";
    static constexpr std::string_view byUniqueFrame = "unique frame";
    static constexpr std::string_view byExclusion = "only window left at this frame";
    static constexpr std::string_view byHitTest = "front of stack (hit-test)";
    // Why a saved record's pid no longer names its process.
    static constexpr std::string_view launchTimeDiffers = "pid reused (launch time differs)";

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

    // The saved records of registrations, by registration id.
    using KnownRecords = std::unordered_map<Uuid, SavedWindow>;
    // For each slot key text, the window numbers of the slot in the order the document read
    // at launch held them.
    using SlotOrder = std::unordered_map<std::string, std::vector<std::uint32_t>>;

    struct MergeResult {
        SavedRegistrations saved;
        std::vector<SavedSlot> pending;  // saved windows not registered again, still present
        // Per slot whose pending windows are gone now, the slot with them marked lost.
        std::vector<SkeletonDraft> lost;
        std::unordered_map<Uuid, NotSaved> unsaved;
    };

    // The verdict on one saved window at launch or at a revalidation.
    struct Verdict {
        enum class Kind : std::uint8_t { identified, keep, gone };
        Kind kind = Kind::keep;
        Element element;     // identified: the live window it is
        std::string reason;  // keep and gone

        static Verdict identified(Element element) { return {Kind::identified, element, {}}; }
        static Verdict keep(std::string reason) { return {Kind::keep, {}, std::move(reason)}; }
        static Verdict gone(std::string reason) { return {Kind::gone, {}, std::move(reason)}; }
        friend bool operator==(const Verdict&, const Verdict&) = default;
    };

    RegistrationMatcher() = delete;

    // Nothing when the saved process id still belongs to the same process instance (same
    // bundle identifier and start), else the reason.
    static std::optional<std::string> sameProcess(const SavedWindow& saved, const RestoreEnvironment& env);

    // Whether the process the saved pid names now started when the saved one did: in its
    // boot's clock ticks where the record and the desktop both know them (no clock step
    // moves them), else by the kernel's start against the saved time (the desktop dates a
    // launch by that start). Nothing when neither can tell.
    static std::optional<bool> sameStart(const SavedWindow& saved, const RestoreEnvironment& env);
    // The boot clock's answer alone; nothing when the record or the desktop lacks it.
    static std::optional<bool> sameBootStart(const SavedWindow& saved, const RestoreEnvironment& env);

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

    // ---- Identity across saves (registration_matcher_identity.cpp, registration_merge.cpp) ----

    // The registration still stands where the live slots saw it, and its element is one of
    // the application's windows at that frame.
    static bool captureFrameStillMatches(const LiveSlot::Item& item, const RestoreEnvironment& env);
    // A proof for a registration without one; `record` is its saved identity if it has one.
    static std::optional<WindowProof> captureProof(const LiveSlot::Item& item, const std::optional<SavedWindow>& record,
                                                   const RestoreEnvironment& env);
    // The saved record of a registration that carries a proof.
    static std::optional<SavedWindow> provenIdentity(const WindowProof& proof, const LiveSlot::Item& item,
                                                     const KnownRecords& known, const RestoreEnvironment& env);
    // The saved record of a registration, with or without a proof.
    static std::optional<SavedWindow> identity(const LiveSlot::Item& item, const KnownRecords& known,
                                               const RestoreEnvironment& env);
    // Why `identity` gave nothing.
    static NotSaved notSaved(const LiveSlot::Item& item, const RestoreEnvironment& env);
    // The live registrations and the pending windows still present, as one document, and
    // the pending windows gone since; `known` becomes the records of this save.
    static MergeResult merge(const std::vector<LiveSlot>& live, KnownRecords& known,
                             const std::vector<SavedSlot>& pending, const RestoreEnvironment& env,
                             const SlotOrder& order);
    // The same document without the window server (the connection to it is lost): each live
    // registration as `remembered` gives it, the pending windows kept as they were.
    static MergeResult mergeRemembered(
        const std::vector<LiveSlot>& live, KnownRecords& known,
        const std::function<std::optional<SavedWindow>(const LiveSlot::Item&)>& remembered,
        const std::vector<SavedSlot>& pending, const SlotOrder& order);
    // A registration's record as far as it is known without the window server: `record`
    // (its last established identity) when it still names the registration's window, else
    // one made from its proof and its process's facts, without the window's class.
    static std::optional<SavedWindow> rememberedIdentity(const LiveSlot::Item& item,
                                                         const std::optional<SavedWindow>& record,
                                                         const RestoreEnvironment& env);
    // Puts `window` into `into` behind its nearest earlier neighbour of `original` found
    // there, at the front when none is, at the end when `original` lacks it.
    static void insertAtOriginalPlace(const SavedWindow& window, SavedSlot& into,
                                      const std::vector<std::uint32_t>& original);

    // ---- Launch restore (registration_matcher_identify.cpp, restore_plan.cpp) ----

    // Which accessibility window is the front one of a stack at one frame, from facts read
    // before and after; refused on any doubt.
    static StackFrontCheck decideStackFront(std::int32_t pid, const StackFrontFacts& facts,
                                            const std::function<bool(const Element&, const Element&)>& same);
    // Which live window a saved window is, or why it is kept or gone.
    static Verdict identify(const SavedWindow& saved, const RestoreEnvironment& env);
    // `identify` for a target that shares its frame with `count` windows of the application.
    static Verdict identifyStackFront(const SavedWindow& saved, const CGWindowFact& target, std::size_t count,
                                      const RestoreEnvironment& env);
    // The saved window lies in a stack of the application's windows at one frame.
    static bool inSameFrameStack(const SavedWindow& saved, const RestoreEnvironment& env);
    // Adds a slot that cannot be restored now to the plan: its live windows kept for later,
    // the others gone and offered as candidates.
    static void keepOrOffer(const SavedSlot& slot, const RestoreEnvironment& env, RestorePlan& plan);
    // What comes back at launch, with the log lines of every decision.
    static RestorePlan plan(const SavedRegistrations& saved, const RestoreEnvironment& env);
};

}  // namespace pivora

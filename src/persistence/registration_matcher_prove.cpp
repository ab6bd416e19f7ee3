// The proof of which window-server window an accessibility window is.
#include <algorithm>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

using ProveResult = RegistrationMatcher::ProveResult;
using Windows = std::vector<CGWindowFact>;

// A refusal carries no proof, just the reason, so a caller can tell the outcome by whether the
// first field is set.
ProveResult refuse(std::string reason) { return {std::nullopt, std::move(reason)}; }

// The process's start time is stored beside its pid, because the system can give the same pid to
// another process later. The method is kept in the proof as well, since proveByExclusion judges
// other windows' proofs by it.
ProveResult proven(std::uint32_t number, std::int32_t pid, std::string_view method, const RestoreEnvironment& env) {
    return {WindowProof{number, pid, env.startTime(pid), std::string(method)}, std::string(method)};
}

std::string cg(std::uint32_t number) { return "CG#" + std::to_string(number); }

std::string claimMismatch(std::uint32_t claimed, std::string_view method, std::uint32_t number) {
    return "claimed " + cg(claimed) + " but " + std::string(method) + " gives " + cg(number);
}

bool holds(const Windows& windows, std::uint32_t number) {
    return std::any_of(windows.begin(), windows.end(),
                       [number](const CGWindowFact& window) { return window.id == number; });
}

bool isTaken(const std::vector<std::uint32_t>& taken, std::uint32_t number) {
    return std::find(taken.begin(), taken.end(), number) != taken.end();
}

// Collects with isNear, while the provers then ask for isSameFrame. A window slightly off the
// frame is thus still counted as a rival instead of being overlooked.
Windows nearWindows(const Windows& list, std::int32_t pid, const Rect& frame) {
    Windows near;
    for (const CGWindowFact& window : list)
        if (window.pid == pid && isNear(window.bounds, frame)) near.push_back(window);
    return near;
}

// The windows at the frame read again must be the same ones, at the same frames: a window
// that opened, closed or moved meanwhile would make the inference from frames unsound.
bool unchangedMeanwhile(const Windows& near, std::int32_t pid, const Rect& frame, const RestoreEnvironment& env) {
    // Without a way to read the list again there is nothing to compare, and the first reading
    // stands.
    if (!env.cgWindowsNow) return true;
    const Windows fresh = nearWindows(env.cgWindowsNow(), pid, frame);
    // The equal count catches a window that opened, the search by id one that was replaced. With 5
    // and 7 at first, a second reading of 5, 7, 9 fails on size, and one of 5, 9 fails because 7
    // is not found.
    return fresh.size() == near.size() && std::all_of(near.begin(), near.end(), [&fresh](const CGWindowFact& first) {
               return std::any_of(fresh.begin(), fresh.end(), [&first](const CGWindowFact& again) {
                   return again.id == first.id && isSameFrame(again.bounds, first.bounds);
               });
           });
}

const std::string changedMeanwhile = "the app's windows at this frame changed during the check";

// The desktop named the element's window: it must be the process's window at the frame.
ProveResult proveByNumber(std::uint32_t number, std::int32_t pid, const Rect& frame,
                          std::optional<std::uint32_t> claimed, const RestoreEnvironment& env) {
    // The number comes from the desktop and is not inferred from frames, so no second reading of
    // the list is needed here.
    const auto window = std::find_if(env.cgWindows.begin(), env.cgWindows.end(),
                                     [number](const CGWindowFact& fact) { return fact.id == number; });
    if (window == env.cgWindows.end()) return refuse(cg(number) + " not in the window list");
    if (window->pid != pid) return refuse(cg(number) + " belongs to another process");
    if (!isSameFrame(window->bounds, frame)) return refuse("CG frame differs from the AX frame");
    // A claim is optional, but one that is given has to agree; a contradiction refuses instead of
    // letting either number win.
    if (claimed && *claimed != number)
        return refuse(claimMismatch(*claimed, RegistrationMatcher::byWindowNumber, number));
    return proven(number, pid, RegistrationMatcher::byWindowNumber, env);
}

// Pairs the only CG window near the frame with the only AX window at it. The frame, the counts and
// the claim are tested first, and the list is read again just before the proof is made.
ProveResult proveUnique(const CGWindowFact& only, std::size_t axAtFrame, std::int32_t pid, const Rect& frame,
                        std::optional<std::uint32_t> claimed, const RestoreEnvironment& env) {
    if (!isSameFrame(only.bounds, frame)) return refuse("CG frame differs from the AX frame");
    // The count includes the element itself, so 1 means it stands alone. With 2 AX windows and 1
    // CG window, nothing tells which of the two the number belongs to.
    if (axAtFrame != 1) return refuse("AX and CG disagree at this frame (" + std::to_string(axAtFrame) + " AX, 1 CG)");
    if (claimed && *claimed != only.id)
        return refuse(claimMismatch(*claimed, RegistrationMatcher::byUniqueFrame, only.id));
    if (!unchangedMeanwhile({only}, pid, frame, env)) return refuse(changedMeanwhile);
    return proven(only.id, pid, RegistrationMatcher::byUniqueFrame, env);
}

// Every other window of the stack must be registered with an intact proof of its own
// (not itself an exclusion, which could chain a mistake on) naming a window of the stack;
// the one number left is the element's.
ProveResult proveByExclusion(const Element& element, const Windows& near, const std::vector<AXWindowFact>& atFrame,
                             std::int32_t pid, const Rect& frame, std::optional<std::uint32_t> claimed,
                             const std::vector<RegistrationMatcher::Registered>& registered,
                             const RestoreEnvironment& env) {
    // Most refusals below give this one text: whichever condition failed, the stack could not be
    // told apart.
    const std::string shared = std::to_string(near.size()) + " windows of the app share this frame";
    // Elimination needs one AX window for each CG window. With 3 CG and 2 AX windows, two numbers
    // would remain for the element.
    if (atFrame.size() != near.size()) return refuse(shared);
    std::vector<std::uint32_t> taken;  // the numbers the other windows' proofs name
    for (const AXWindowFact& other : atFrame) {
        // The element is the one to be proven, so it needs no registration of its own.
        if (env.same(other.element, element)) continue;
        const auto entry =
            std::find_if(registered.begin(), registered.end(),
                         [&](const RegistrationMatcher::Registered& r) { return env.same(r.element, other.element); });
        if (entry == registered.end() || !entry->proof) return refuse(shared);
        const WindowProof& proof = *entry->proof;
        // The number must lie in this stack and be named once. If two proofs named the same
        // window, a number too many would be left over.
        if (proof.pid != pid || proof.method == RegistrationMatcher::byExclusion ||
            RegistrationMatcher::proofBroken(proof, pid, env) || !holds(near, proof.windowID) ||
            isTaken(taken, proof.windowID))
            return refuse(shared);
        taken.push_back(proof.windowID);
    }
    // With 11, 12 and 13 at the frame and the other two windows proven as 11 and 12, only 13 is
    // left and becomes the element's.
    Windows left;
    for (const CGWindowFact& window : near)
        if (!isTaken(taken, window.id)) left.push_back(window);
    if (left.size() != 1) return refuse(shared);
    const std::uint32_t number = left.front().id;
    if (claimed && *claimed != number) return refuse(claimMismatch(*claimed, RegistrationMatcher::byExclusion, number));
    if (!unchangedMeanwhile(near, pid, frame, env)) return refuse(changedMeanwhile);
    return proven(number, pid, RegistrationMatcher::byExclusion, env);
}

}  // namespace

// Tries the evidence in a fixed order: the number the desktop gives, a frame held by one window, a
// hit-tested claim, then exclusion. The first that applies decides, and its refusal is final.
ProveResult RegistrationMatcher::prove(const Element& element, std::int32_t pid, std::optional<std::uint32_t> claimed,
                                       bool hitTest, const std::vector<Registered>& registered,
                                       const RestoreEnvironment& env) {
    // Read once, so the element's own frame and the count of windows sharing it come from the same
    // listing.
    const std::vector<AXWindowFact> windows = env.axWindows(pid);
    const auto self = std::find_if(windows.begin(), windows.end(),
                                   [&](const AXWindowFact& fact) { return env.same(fact.element, element); });
    if (self == windows.end()) return refuse("AX window not listed");
    if (!self->isStandard) return refuse("not a standard window");
    if (!self->frame) return refuse("AX frame unreadable");
    const Rect frame = *self->frame;

    // Once the desktop gives a number, a failure there is not followed by an attempt through
    // frames, which is the weaker evidence.
    if (const std::optional<std::uint32_t> number = env.windowNumber(element))
        return proveByNumber(*number, pid, frame, claimed, env);

    const Windows near = nearWindows(env.cgWindows, pid, frame);
    if (near.empty()) return refuse("no CG window of the app at this frame");
    // Filled by the same test for the element and its neighbours, so the element is counted too.
    // Windows that are not standard or have no readable frame stay out.
    std::vector<AXWindowFact> atFrame;
    for (const AXWindowFact& fact : windows)
        if (fact.isStandard && fact.frame && isSameFrame(*fact.frame, frame)) atFrame.push_back(fact);

    if (near.size() == 1) return proveUnique(near.front(), atFrame.size(), pid, frame, claimed, env);
    // A hit-tested claim picks one window out of several, but only one that is near the frame.
    // Otherwise the claim goes on to the exclusion, which must arrive at the same number.
    if (hitTest && claimed && holds(near, *claimed)) {
        if (!unchangedMeanwhile(near, pid, frame, env)) return refuse(changedMeanwhile);
        return proven(*claimed, pid, byHitTest, env);
    }
    return proveByExclusion(element, near, atFrame, pid, frame, claimed, registered, env);
}

}  // namespace pivora

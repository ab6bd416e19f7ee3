// The decision which accessibility window is the front one of a stack of an application's
// windows at one frame. Frames cannot tell such windows apart, so the front window must be
// hit at two separate uncovered points, and any doubt refuses.
#include <algorithm>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

using Same = std::function<bool(const Element&, const Element&)>;

// A window that opened, closed, moved or changed places meanwhile would make the hit
// tests answer for another stack than the one read.
bool unchanged(const std::vector<CGWindowFact>& before, const std::vector<CGWindowFact>& after) {
    return std::equal(before.begin(), before.end(), after.begin(), after.end(),
                      [](const CGWindowFact& first, const CGWindowFact& again) {
                          return first.id == again.id && first.pid == again.pid &&
                                 isSameFrame(first.bounds, again.bounds);
                      });
}

// The entry of the application's windows at the frame that is the hit window, when exactly
// one is; nothing otherwise.
const AXWindowFact* onlyEntryOf(const Element& hit, const std::vector<AXWindowFact>& atFrame, const Same& same) {
    const AXWindowFact* only = nullptr;
    for (const AXWindowFact& fact : atFrame) {
        if (!same(fact.element, hit)) continue;
        if (only) return nullptr;
        only = &fact;
    }
    return only;
}

}  // namespace

StackFrontCheck RegistrationMatcher::decideStackFront(std::int32_t pid, const StackFrontFacts& facts,
                                                      const Same& same) {
    if (facts.stackBefore.empty() || facts.stackBefore.front().pid != pid)
        return StackFrontCheck::refused("no matching CG window on screen");
    const CGWindowFact& front = facts.stackBefore.front();
    if (!unchanged(facts.stackBefore, facts.stackAfter))
        return StackFrontCheck::refused("CG stack changed during the check (order, windows or frames)");

    const std::vector<std::optional<Element>>& hits = facts.hits;
    if (hits.empty()) return StackFrontCheck::refused("no safe hit-test point (front window covered)");
    if (hits.size() == 1)
        return StackFrontCheck::refused("only one safe hit-test point (two separate points required)");
    if (std::any_of(hits.begin(), hits.end(), [](const std::optional<Element>& hit) { return !hit; }))
        return StackFrontCheck::refused("AX hit-test failed");
    const Element& hit = *hits.front();
    if (std::any_of(hits.begin(), hits.end(), [&](const std::optional<Element>& other) { return !same(*other, hit); }))
        return StackFrontCheck::refused("hit-test points disagree (different AX windows)");
    if (facts.hitPIDs.size() != hits.size() ||
        std::any_of(facts.hitPIDs.begin(), facts.hitPIDs.end(),
                    [pid](const std::optional<std::int32_t>& owner) { return owner != pid; }))
        return StackFrontCheck::refused("hit-test AX window belongs to another process or its pid is unknown");

    if (facts.axAtFrame.empty()) return StackFrontCheck::refused("AX windows of the app unreadable");
    const AXWindowFact* entry = onlyEntryOf(hit, facts.axAtFrame, same);
    if (!entry || !entry->frame || !isSameFrame(*entry->frame, front.bounds))
        return StackFrontCheck::refused(
            "hit-test AX window does not match the front window (frame / not among the app's windows)");
    if (!entry->isStandard) return StackFrontCheck::refused("hit-test AX window is not a standard window");

    if (!facts.startBefore || !facts.startAfter) return StackFrontCheck::refused("process start time unavailable");
    if (!isSameStart(*facts.startBefore, *facts.startAfter))
        return StackFrontCheck::refused("pid / process start changed during the check");

    std::string ending = "no main window";
    if (facts.main) {
        const Element& main = *facts.main;
        const bool mainIsHit = same(main, hit);
        // A main window at this frame that is not the hit one: the two readings contradict.
        if (!mainIsHit && std::any_of(facts.axAtFrame.begin(), facts.axAtFrame.end(),
                                      [&](const AXWindowFact& fact) { return same(fact.element, main); }))
            return StackFrontCheck::refused("hit-test and main window disagree");
        ending = mainIsHit ? "main window agrees" : "main window elsewhere";
    }
    return StackFrontCheck::provenFront(front.id, hit,
                                        "hit-test at " + std::to_string(hits.size()) + " points; " + ending);
}

}  // namespace pivora

// One window-server window to its accessibility window, and the check that a listed row
// still names the window it was listed for.
#include <algorithm>

#include "input/open_window_scanner.h"
#include "persistence/proof_tolerances.h"
#include "worker/rect.h"

namespace pivora {

namespace {

bool contains(const std::vector<Element>& elements, const Element& element) {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

// A window found by other means counts only if it is one of the frame matches; a hit on something
// else is treated as no evidence at all.
std::optional<Element> matchAmong(const std::vector<Element>& matches, const std::optional<Element>& window) {
    if (window && contains(matches, *window)) return window;
    return std::nullopt;
}

}  // namespace

// Matches by frame first and falls back on the stacking order only when several accessibility
// windows share the frame. The caller passes `pidWindows` front to back, since the first one at
// the frame is taken as the front of the stack.
OpenWindowScanner::Resolution OpenWindowScanner::resolve(const CGWin& window,
                                                         const std::vector<FramedWindow>& axWindows,
                                                         const std::vector<CGWin>& pidWindows,
                                                         const std::vector<Element>& registered) const {
    std::vector<Element> matches;
    for (const FramedWindow& candidate : axWindows) {
        // A candidate whose frame could not be read never matches.
        if (candidate.frame && isSameFrame(*candidate.frame, window.bounds)) matches.push_back(candidate.element);
    }
    if (matches.empty()) return Resolution::none();
    // A single match is returned even when it is registered; the scan checks for that itself
    // before it lists a row.
    if (matches.size() == 1) return Resolution::resolved(matches.front(), "unique frame match");

    std::vector<CGWin> stack;
    for (const CGWin& other : pidWindows) {
        if (isSameFrame(other.bounds, window.bounds)) stack.push_back(other);
    }
    std::vector<Element> unregistered;
    for (const Element& match : matches) {
        if (!contains(registered, match)) unregistered.push_back(match);
    }
    const bool inFront = !stack.empty() && stack.front().number == window.number;
    const std::size_t registeredCount = matches.size() - unregistered.size();

    // By elimination: with 3 windows at the frame, 3 matches and 2 of them registered, a window
    // behind the front one gets the third element. Both windows behind the front one get that same
    // element here, and the scan lists it once, for the first it looks at.
    if (stack.size() == matches.size() && unregistered.size() == 1 && !inFront) {
        return Resolution::resolved(unregistered.front(), "only unregistered window at this frame (" +
                                                              std::to_string(registeredCount) + " registered)");
    }
    // Two independent clues name the front window: a hit test at a point nothing covers, and the
    // application's main window. Either one alone is enough, but two that contradict each other
    // settle nothing.
    if (inFront) {
        std::optional<Element> hit;
        // Without an uncovered point there is no hit test, and the main window decides alone.
        if (const std::optional<Point> point = uncoveredPoint(window.number, window.bounds)) {
            hit = matchAmong(matches, windowAt(*point));
        }
        const std::optional<Element> main =
            matchAmong(matches, ax_.element(application(window.pid), Attribute::mainWindow));
        if (hit && main) {
            if (*hit == *main) return Resolution::resolved(*hit, "front of stack (hitTest + main)");
            return Resolution::ambiguous("hitTest and main window disagree");
        }
        if (hit) return Resolution::resolved(*hit, "front of stack (hitTest)");
        if (main) return Resolution::resolved(*main, "front of stack (main window)");
        return Resolution::ambiguous(std::to_string(matches.size()) +
                                     " AX windows share this frame and the front one is covered");
    }
    // Behind the front window neither clue applies. The count of registered windows is also handed
    // over as a number, beside the text, because the scan chooses the stack row's note by it.
    std::string reason =
        std::to_string(stack.size()) + " windows share this frame; only the front one can be identified";
    if (registeredCount >= 1) reason += " (" + std::to_string(registeredCount) + " of them registered and still here)";
    return Resolution::ambiguous(reason, registeredCount);
}

// Returns nothing when the row still holds, otherwise the reason of the first check that fails.
// resolveOrKeep() relies on this to keep a previous row's element for a window it cannot single
// out.
std::optional<std::string> OpenWindowScanner::validate(const OpenWindow& row,
                                                       const std::vector<Element>& registered) const {
    // Stack rows and rows without a frame match are listed without an element, so they end here.
    if (!row.element) return "no AX window recorded for this row";
    const Element& element = *row.element;
    // The role's value is not used: the read only shows whether the element still exists. Other
    // errors are let through, but an element without a readable frame is refused as well.
    AttributeValue role;
    if (ax_.accessibility().copyAttribute(element, Attribute::role, role) == AXError::invalidElement ||
        !ax_.frame(element)) {
        return "AX window no longer valid";
    }
    if (const std::optional<std::string> reason = ax_.rejectReason(element)) {
        return "not a standard window (" + *reason + ")";
    }
    // A window element carries its process; a reused number under another process is
    // another window.
    if (element.pid != row.pid || !processes_.application(row.pid)) return "process changed or gone";
    if (contains(registered, element)) return "already registered";
    // Read afresh, so the frame can be missing here although the check above had one; the last
    // message then prints "nil".
    const std::optional<Rect> now = ax_.frame(element);
    if (now && isSameFrame(*now, row.frame)) {
        for (const CGWin& window : windowServer_.onScreen()) {
            // Number, process and frame must all agree with the list of windows on screen. An
            // accessibility window that kept its frame but whose listed window has left the screen
            // fails here.
            if (window.number == row.id && window.pid == row.pid && isSameFrame(window.bounds, row.frame)) {
                return std::nullopt;
            }
        }
        return "CG#" + std::to_string(row.id) + " no longer on screen at the listed frame";
    }
    return "frame changed (" + (now ? shortText(*now) : std::string("nil")) + " ≠ listed " + shortText(row.frame) + ")";
}

}  // namespace pivora

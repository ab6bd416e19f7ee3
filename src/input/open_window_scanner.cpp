// Hit tests on the on-screen window list, and the probes of one application's windows.
#include "input/open_window_scanner.h"

#include <array>
#include <limits>
#include <string>

#include "persistence/process_start_time.h"
#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

constexpr double applicationTimeout = 0.5;  // seconds
constexpr double sampleInset = 24;          // the samples keep this far inside the window's edges
// The 25 samples: at each of these heights in turn (outer loop), these widths (inner loop).
constexpr std::array<double, 5> verticalFractions{0.02, 0.5, 0.98, 0.25, 0.75};
constexpr std::array<double, 5> horizontalFractions{0.5, 0.1, 0.9, 0.3, 0.7};

// The window on top at `point`: the first entry that holds it, seeing through fully
// transparent windows and our own click-through panels. The pointer is no window on X11,
// so windows of every layer cover. Nothing when no entry holds the point.
std::optional<std::int64_t> topmostAt(const std::vector<WindowInfo>& list, Point point,
                                      const std::unordered_set<std::int64_t>& panels) {
    for (const WindowInfo& info : list) {
        if (!info.bounds || !info.bounds->contains(point)) continue;
        if (info.alpha && *info.alpha <= 0) continue;
        const std::int64_t number = info.number.value_or(-1);
        if (panels.contains(number)) continue;
        return number;
    }
    return std::nullopt;
}

}  // namespace

OpenWindowScanner::OpenWindowScanner(Accessibility& accessibility, WindowList& windowList, Processes& processes,
                                     LogRedactor& redactor, DecorativePanelNumbers decorativePanels)
    : ax_(accessibility, redactor),
      windowList_(windowList),
      processes_(processes),
      windowServer_(windowList, processes),
      decorativePanels_(std::move(decorativePanels)) {}

std::optional<Point> OpenWindowScanner::uncoveredPoint(std::int64_t number, const Rect& rect) const {
    const std::optional<std::vector<WindowInfo>> list = windowList_.copyWindowInfo(WindowListOption::onScreenOnly);
    if (!list) return std::nullopt;
    const Rect inset{rect.x + sampleInset, rect.y + sampleInset, rect.width - 2 * sampleInset,
                     rect.height - 2 * sampleInset};
    if (!(inset.width > 0) || !(inset.height > 0)) return std::nullopt;
    const std::unordered_set<std::int64_t> panels = decorativePanels_();
    for (const double fy : verticalFractions) {
        for (const double fx : horizontalFractions) {
            const Point point{inset.minX() + fx * inset.width, inset.minY() + fy * inset.height};
            if (topmostAt(*list, point, panels) == number) return point;
        }
    }
    return std::nullopt;
}

StackFrontFacts OpenWindowScanner::stackFrontFacts(std::int32_t pid, const Rect& frame) const {
    StackFrontFacts facts;
    facts.startBefore = processStartTime(processes_, pid);
    facts.stackBefore = stackAt(pid, frame);
    if (!facts.stackBefore.empty()) {
        const CGWindowFact& front = facts.stackBefore.front();
        const double half = front.bounds.width / 2;
        const Rect left{front.bounds.x, front.bounds.y, half, front.bounds.height};
        const Rect right{front.bounds.x + half, front.bounds.y, half, front.bounds.height};
        for (const Rect& side : {left, right}) {
            const std::optional<Point> point = uncoveredPoint(front.id, side);
            if (!point) continue;
            const std::optional<Element> hit = windowAt(*point);
            facts.hits.push_back(hit);
            facts.hitPIDs.push_back(hit ? std::optional<std::int32_t>(hit->pid) : std::nullopt);
        }
    }
    const Element app = application(pid);
    for (const Element& window : ax_.elements(app, Attribute::windows)) {
        AXWindowFact fact = AXWindowFact::read(ax_, window);
        if (fact.frame && isSameFrame(*fact.frame, frame)) facts.axAtFrame.push_back(std::move(fact));
    }
    facts.main = ax_.element(app, Attribute::mainWindow);
    facts.stackAfter = stackAt(pid, frame);
    facts.startAfter = processStartTime(processes_, pid);
    return facts;
}

OpenWindowScanner::IdentifierCounts OpenWindowScanner::identifierCounts(std::int32_t pid) const {
    std::vector<std::optional<std::string>> identifiers;
    for (const Element& window : registrableWindows(pid))
        identifiers.push_back(ax_.string(window, Attribute::identifier));
    const RegistrationMatcher::IdentifierCounts counts = RegistrationMatcher::identifierCounts(identifiers);
    return {identifiers.size(), counts.present, counts.absent, counts.duplicated};
}

Element OpenWindowScanner::application(std::int32_t pid) const {
    const Element app = Element::application(pid);
    ax_.accessibility().setMessagingTimeout(app, applicationTimeout);
    return app;
}

std::vector<Element> OpenWindowScanner::registrableWindows(std::int32_t pid) const {
    std::vector<Element> windows;
    for (const Element& window : ax_.elements(application(pid), Attribute::windows))
        if (!ax_.rejectReason(window)) windows.push_back(window);
    return windows;
}

std::vector<CGWindowFact> OpenWindowScanner::stackAt(std::int32_t pid, const Rect& frame) const {
    std::vector<CGWindowFact> stack;
    for (const CGWin& window : windowServer_.onScreen()) {
        if (window.pid != pid || !isSameFrame(window.bounds, frame)) continue;
        // A number that does not fit is no window a saved record can name.
        if (window.number < 0 || window.number > std::numeric_limits<std::uint32_t>::max()) continue;
        stack.push_back({static_cast<std::uint32_t>(window.number), window.pid, window.bounds});
    }
    return stack;
}

std::optional<Element> OpenWindowScanner::windowAt(Point point) const {
    Element found;
    if (ax_.accessibility().elementAtPosition(point, found) != AXError::success) return std::nullopt;
    // A part of a window answers with its window.
    if (ax_.string(found, Attribute::role) == roles::window) return found;
    return ax_.element(found, Attribute::window);
}

}  // namespace pivora

// Registering and unregistering a dropped window on the worker, each step logged.
#include "input/drag_resolution.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/decorative_panels.h"
#include "input/frame_probe.h"
#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"
#include "persistence/restore_environment.h"
#include "worker/rect.h"

namespace pivora {

namespace {

// Turns a window-server window number into an accessibility element and then into a registration
// or an unregistration. resolveAndAssign searches the application's own window list first, then
// the direct candidates, and posts itself to the worker again when neither names a window.
// assignOpenWindow takes the frames at the drop and posts registerOpenRow, which uses the row's
// element, a fresh scan or, when that finds none, resolveAndAssign. Registrations end in
// proveAndRegister; resolveAndUnregister compares the window with the model's entries and calls
// the unregister callback. Throughout, a window is used only when it is the single answer; several
// answers cancel.
constexpr double applicationTimeout = 0.5;  // seconds; a hung application must not stall the worker
constexpr double retryDelay = 0.1;          // seconds between tries while the application settles
// Compared with a zero-based attempt: tries 0, 1, 2 and 3 run, and the three waits between them
// add at least 0.3 s to the time the accessibility calls take.
constexpr int lastAttempt = 3;              // four tries in all
constexpr const char* openListVia = "settings open list";

std::string cg(std::int64_t number) { return "CG#" + std::to_string(number); }

std::string frameText(const std::optional<Rect>& frame) { return frame ? shortText(*frame) : "nil"; }

// Narrows to the 32-bit form that proofs use. A number below 0 or above 4294967295 gives nullopt
// instead of wrapping: 4294967296 would otherwise become 0 and name a different window.
std::optional<std::uint32_t> claimedNumber(std::int64_t number) {
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// The prefix must stay in step with the wording of OpenWindow::resolvedBy and Resolution::text. If
// that text is reworded, this turns false without a compile error and the proof is told that no
// hit test was involved.
bool byHitTest(const std::string& how) { return how.starts_with("front of stack (hitTest"); }

// The application's registrable windows as the resolution reads them: every listed window
// (for the diagnostics), the accepted ones, and their window numbers where the backend
// names them.
struct ApplicationWindows {
    // Read only by the diagnostics. A failed read shows itself to the resolution as empty lists.
    AXError error = AXError::success;
    std::vector<Element> listed;
    std::vector<Element> accepted;
    // Entry i belongs to accepted[i]; matching() relies on equal lengths as soon as one number is
    // known.
    std::vector<std::optional<std::uint32_t>> numbers;  // of `accepted`

    // One known number switches the whole of matching() to numbers. An empty list gives false.
    bool numbersKnown() const {
        return std::any_of(numbers.begin(), numbers.end(), [](const auto& n) { return n.has_value(); });
    }
    // The accepted windows that are the window-server window: by number where numbers are
    // known, else by frame.
    std::vector<Element> matching(const AX& ax, std::int64_t number, const Rect& frame) const {
        std::vector<Element> matches;
        for (std::size_t i = 0; i < accepted.size(); ++i) {
            // With numbers {7, none} and target 7 only the first window is returned, even if the
            // second stands at the same frame. With {none, none} both are compared by frame and
            // both may match.
            if (numbersKnown()) {
                // The 32-bit number is widened, not the target narrowed, so a target outside the
                // 32-bit range matches nothing.
                if (numbers[i] && std::int64_t(*numbers[i]) == number) matches.push_back(accepted[i]);
            } else if (const auto own = ax.frame(accepted[i]); own && isSameFrame(*own, frame)) {
                matches.push_back(accepted[i]);
            }
        }
        return matches;
    }
};

// Reads the list once, so that matching and the candidate checks judge the same set of windows. A
// failed call, or a value that is not a list of elements, leaves everything empty, which callers
// treat like an application without windows.
ApplicationWindows readWindows(const AX& ax, const Element& application) {
    ApplicationWindows windows;
    AttributeValue value;
    windows.error = ax.accessibility().copyAttribute(application, Attribute::windows, value);
    if (windows.error == AXError::success) {
        if (const auto* list = std::get_if<std::vector<Element>>(&value)) windows.listed = *list;
    }
    for (const Element& window : windows.listed) {
        if (!ax.rejectReason(window)) windows.accepted.push_back(window);
    }
    // Asked after the filter, because the answer is indexed like `accepted`, not like `listed`.
    windows.numbers = ax.accessibility().windowNumbers(windows.accepted);
    return windows;
}

// Each window the application lists, and how it compares with the dropped frame.
void logListedWindows(Log& log, const AX& ax, const ApplicationWindows& windows, const DragStart& start,
                      const Rect& final, int attempt, int elapsedMs) {
    std::string descriptions;
    for (const Element& window : windows.listed) {
        const std::optional<Rect> frame = ax.frame(window);
        std::string verdict;
        // The first cause wins, so a rejected window shows its reason even when its frame fits.
        // "match" speaks of the frame alone: where numbers are known it can appear although
        // matching() found nothing, because the number differed.
        if (const auto reason = ax.rejectReason(window)) verdict = *reason;
        else if (!frame) verdict = "frame unreadable";
        else if (isSameFrame(*frame, final)) verdict = "match";
        else verdict = "frame ≠ final";
        if (!descriptions.empty()) descriptions += " | ";
        descriptions += ax.string(window, Attribute::role).value_or("?") + "/" +
                        ax.string(window, Attribute::subrole).value_or("?") + " " + frameText(frame) + " → " + verdict;
    }
    log.write("DRAG RESOLVE: " + start.appName + " try " + std::to_string(attempt + 1) +
              " AXWindows err=" + std::to_string(static_cast<std::int32_t>(windows.error)) + " raw=" +
              std::to_string(windows.listed.size()) + " [" + descriptions + "] target CG final=" + shortText(final) +
              " pre-drag=" + shortText(start.frame) + " (+" + std::to_string(elapsedMs) + "ms)");
}

// The direct candidates that may be the dragged window, each once, with the first label it
// came under; each verdict logged.
std::vector<std::pair<std::string, Element>> acceptedCandidates(
    Log& log, const AX& ax, const ApplicationWindows& windows, const DragStart& start,
    const std::vector<DragResolution::DirectCandidate>& candidates, const Rect& final) {
    std::vector<std::pair<std::string, Element>> accepted;
    for (const DragResolution::DirectCandidate& candidate : candidates) {
        const std::string prefix = "DRAG RESOLVE: fallback " + candidate.label + ": ";
        if (!candidate.element) {
            log.write(prefix + "none");
            continue;
        }
        const Element& element = *candidate.element;
        const std::optional<Rect> frame = ax.frame(element);
        const bool atFinal = frame && isSameFrame(*frame, final);
        // A candidate may still report the frame it had before the drag, so both frames count, but
        // the old one is weaker evidence and has to pass the sharing test below.
        const bool atPreDrag = frame && isSameFrame(*frame, start.frame);
        // Stays empty for an accepted candidate. The tests run in order and the first to fail
        // gives the logged reason; a candidate at the final frame skips the sharing test.
        std::optional<std::string> refusal;
        if (element.pid != start.pid)
            refusal = "pid " + std::to_string(element.pid) + " ≠ " + std::to_string(start.pid);
        else if (const auto reason = ax.rejectReason(element)) refusal = *reason;
        else if (!frame) refusal = "frame nil ≠ final/pre-drag";
        else if (!atFinal && !atPreDrag) refusal = "frame " + shortText(*frame) + " ≠ final/pre-drag";
        else if (!atFinal) {
            // A slot holds a stack of one application's windows at one frame: the pre-drag
            // frame names this window only when no other window of it is there.
            const auto sharing = std::count_if(windows.accepted.begin(), windows.accepted.end(), [&](const Element& w) {
                // The candidate itself and windows with unreadable frames are not counted. With A,
                // B and C all at the pre-drag frame, candidate A is refused with a count of 2.
                const auto other = ax.frame(w);
                return !(w == element) && other && isSameFrame(*other, start.frame);
            });
            if (sharing > 0) refusal = "pre-drag frame shared by " + std::to_string(sharing) + " other window(s)";
        }
        if (refusal) {
            log.write(prefix + frameText(frame) + " → reject (" + *refusal + ")");
            continue;
        }
        log.write(prefix + frameText(frame) + (atFinal ? " → accept (final frame)" : " → accept (pre-drag frame)"));
        // The focused and the main window are often the same one. Counted twice, it would look to
        // the caller like two candidates that disagree, and the drop would be cancelled.
        const bool seen =
            std::any_of(accepted.begin(), accepted.end(), [&](const auto& a) { return a.second == element; });
        if (!seen) accepted.emplace_back(candidate.label, element);
    }
    return accepted;
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. The shared_ptr is needed for
// weak_from_this(): without an owner the posted blocks would find nothing to lock.
std::shared_ptr<DragResolution> DragResolution::create(Services services) {
    return std::shared_ptr<DragResolution>(new DragResolution(std::move(services)));
}

// services_ is declared before ax_ and scanner_ and so is initialised first; the others must read
// from it, since the parameter has been moved from. The scanner gets a function, so
// DecorativePanels::stored() is read at each call of it, not once here.
DragResolution::DragResolution(Services services)
    : services_(std::move(services)),
      ax_(services_.desktop.accessibility(), services_.redactor),
      scanner_(services_.desktop.accessibility(), services_.desktop.windowList(), services_.desktop.processes(),
               services_.redactor, [] { return DecorativePanels::stored(); }) {}

// Each try reads the frame, the list and the candidates afresh. One list match registers, several
// cancel, none leads to the direct candidates, where the same rule holds; only a try with nothing
// in both is repeated. Before returning, a try has either called `completion` or handed it to the
// next one.
void DragResolution::resolveAndAssign(const DragStart& start, const SlotKey& slotKey, const std::string& via,
                                      const SlotFrames& frames, int attempt, std::optional<SteadyTime> started,
                                      std::function<void(bool)> completion) {
    Log& log = services_.log;
    // The first try comes without a start time and later ones pass it on, so the logged
    // milliseconds cover all tries and the waits between them.
    const SteadyTime startedAt = started.value_or(services_.desktop.clock().now());
    const std::string target = " → " + services_.displays.name(slotKey) + " via " + via;
    const std::optional<Rect> final = currentFrame(services_.desktop.windowList(), start.number);
    // A window gone from the window list will not come back by waiting, so this cancels without a
    // retry.
    if (!final) {
        log.write("DRAG REGISTER: cancelled — " + start.appName + " " + cg(start.number) +
                  " no longer exists (axResolveMs=" + std::to_string(elapsedMs(startedAt)) + ")");
        completion(false);
        return;
    }
    const Element app = application(start.pid);
    const ApplicationWindows windows = readWindows(ax_, app);
    const std::vector<Element> matches = windows.matching(ax_, start.number, *final);
    if (matches.size() == 1) {
        const std::string retry = attempt > 0 ? " (retry " + std::to_string(attempt) + ")" : "";
        log.write("DRAG REGISTER: AX resolved " + start.appName + " " + cg(start.number) + " in " +
                  std::to_string(elapsedMs(startedAt)) + "ms" + retry + target);
        // False here means that the slot has no frame. The window itself was found, so the search
        // is not repeated.
        completion(
            proveAndRegister(matches.front(), start.pid, start.number, false, start.appName, slotKey, frames, via));
        return;
    }
    // Taking any one of several matches could put the wrong window into the slot, and the direct
    // candidates are not asked to break the tie.
    if (matches.size() > 1) {
        log.write("DRAG REGISTER: cancelled — " + start.appName + " AX window not unique for frame " +
                  shortText(*final) + " (matches=" + std::to_string(matches.size()) +
                  ", axResolveMs=" + std::to_string(elapsedMs(startedAt)) + ")" + target);
        completion(false);
        return;
    }

    logListedWindows(log, ax_, windows, start, *final, attempt, elapsedMs(startedAt));
    const std::vector<std::pair<std::string, Element>> accepted =
        acceptedCandidates(log, ax_, windows, start, directCandidates(start, app, *final), *final);
    // The entries are distinct windows, so one entry means that all accepted candidates agree;
    // refused ones have no vote. If focused and main both name A and the hit test is refused, A is
    // registered under the label "focused".
    if (accepted.size() == 1) {
        log.write("DRAG REGISTER: AX resolved " + start.appName + " " + cg(start.number) + " in " +
                  std::to_string(elapsedMs(startedAt)) + "ms (direct: " + accepted.front().first + ")" + target);
        completion(proveAndRegister(accepted.front().second, start.pid, start.number, false, start.appName, slotKey,
                                    frames, via));
        return;
    }
    // For example, the focused window is at the final frame and the hit window alone at the
    // pre-drag frame. The two are not ranked, so the drop is cancelled.
    if (accepted.size() > 1) {
        std::string labels;
        for (const auto& [label, element] : accepted) labels += (labels.empty() ? "\"" : ", \"") + label + "\"";
        log.write("DRAG REGISTER: cancelled — " + start.appName + " direct fallbacks disagree ([" + labels + "])" +
                  target);
        completion(false);
        return;
    }
    // Both searches came back empty to get here, which is why the message can state two fixed
    // zeros.
    if (attempt >= lastAttempt) {
        log.write("DRAG REGISTER: cancelled — " + start.appName +
                  " no AX window found (list 0, direct 0, axResolveMs=" + std::to_string(elapsedMs(startedAt)) + ")" +
                  target);
        completion(false);
        return;
    }
    // The parameters are references that may be dead when the delay ends, so the block owns
    // copies. It is mutable because the completion is moved on into the next try.
    services_.worker.after(retryDelay, [weak = weak_from_this(), start, slotKey, via, frames, attempt, startedAt,
                                        completion = std::move(completion)]() mutable {
        if (const auto self = weak.lock()) {
            self->resolveAndAssign(start, slotKey, via, frames, attempt + 1, startedAt, std::move(completion));
        }
    });
}

// Returns three entries in a fixed order, which decides the label kept by a window that is named
// more than once. A missing answer stays in as an empty element, so that the log can show it as
// "none".
std::vector<DragResolution::DirectCandidate> DragResolution::directCandidates(const DragStart& start,
                                                                              const Element& application,
                                                                              const Rect& finalFrame) const {
    std::vector<DirectCandidate> candidates{{"focused", ax_.element(application, Attribute::focusedWindow)},
                                            {"main", ax_.element(application, Attribute::mainWindow)}};
    // At a covered point the hit test would find the window on top instead of the dragged one, so
    // without an uncovered point none is made.
    const std::optional<Point> point = scanner_.uncoveredPoint(start.number, finalFrame);
    if (!point) {
        candidates.push_back({"hitTest(no uncovered point)", std::nullopt});
    } else {
        // Only the label is cut to whole numbers, (812.7, 40.2) giving "hitTest(812,40)"; the hit
        // test uses the exact point.
        candidates.push_back({"hitTest(" + std::to_string(std::int64_t(std::trunc(point->x))) + "," +
                                  std::to_string(std::int64_t(std::trunc(point->y))) + ")",
                              scanner_.windowAt(*point)});
    }
    return candidates;
}

// Makes a single try, without the direct candidates or a retry. A window that cannot be tied to
// exactly one registration changes nothing and leaves a log line with the reason.
void DragResolution::resolveAndUnregister(const DragStart& start) {
    Log& log = services_.log;
    const std::string subject = start.appName + " " + cg(start.number);
    const std::optional<Rect> final = currentFrame(services_.desktop.windowList(), start.number);
    if (!final) {
        log.write("DRAG UNREGISTER: nothing unregistered — " + subject + " no longer exists");
        return;
    }
    const ApplicationWindows windows = readWindows(ax_, application(start.pid));
    const std::optional<std::uint32_t> number = claimedNumber(start.number);
    const UnregisterTarget target =
        unregisterTarget(start.pid, number.value_or(0), windows.matching(ax_, start.number, *final),
                         services_.manager->model().registrationsForUnregister());
    if (!target.id) {
        log.write("DRAG UNREGISTER: nothing unregistered — " + subject + ": " + target.text);
        return;
    }
    log.write("DRAG UNREGISTER: " + subject + " identified by " + target.text + " → unregistered by the user");
    // Does nothing until the owner has set the callback, although the line above is logged either
    // way.
    unregister(*target.id);
}

// Weighs two kinds of evidence using its arguments alone: the window number a registration was
// proven for, and its accessibility element. The number decides and the element may confirm or
// contradict it. The element suffices by itself only for a registration without a proven number.
DragResolution::UnregisterTarget DragResolution::unregisterTarget(
    std::int32_t pid, std::uint32_t number, const std::vector<Element>& axAtFrame,
    const std::vector<SlotModel::UnregisterCandidate>& entries) {
    std::vector<const SlotModel::UnregisterCandidate*> byProof, byAX;
    for (const auto& entry : entries) {
        if (entry.pid != pid) continue;
        // An entry without a proof holds no number and therefore never equals `number`.
        if (entry.proofWindow == number) byProof.push_back(&entry);
        // The element counts only when a single window was found; with two or more it could belong
        // to a neighbour at the same frame.
        if (axAtFrame.size() == 1 && entry.element == axAtFrame.front()) byAX.push_back(&entry);
    }
    if (byProof.size() > 1 || byAX.size() > 1) return {std::nullopt, "more than one registration matches"};
    if (byProof.size() == 1) {
        // If number 7 is proven for registration A while the element belongs to B, neither is
        // unregistered, as one of the two must be out of date.
        if (byAX.size() == 1 && byAX.front()->id != byProof.front()->id) {
            return {std::nullopt, "CG window and AX window identify different registrations"};
        }
        return {byProof.front()->id, byAX.empty() ? "its proven CG window" : "its proven CG window and AX window"};
    }
    // Two or more windows left the element unused, so the registration may exist but cannot be
    // picked. With none or one, no registration fits.
    if (byAX.empty()) {
        return {std::nullopt, axAtFrame.size() >= 2 ? "not identifiable (AX window not unique at its frame)"
                                                    : "not a registered window"};
    }
    // No entry is proven for `number` at this point, so a proof found here names another window:
    // an entry proven for 7 is not given up when 9 was dragged.
    const auto& proven = byAX.front()->proofWindow;
    if (proven && *proven != number) {
        return {std::nullopt, "the AX window's registration is proven for CG#" + std::to_string(*proven)};
    }
    return {byAX.front()->id, "its AX window"};
}

// Reads the window's frame and the slot frames before posting, so the worker uses the layout as it
// was at the drop. The block copies them with the row and the key, since the caller's references
// may be gone when it runs.
void DragResolution::assignOpenWindow(const OpenWindow& row, const SlotKey& key) {
    Log& log = services_.log;
    const std::optional<Rect> final = currentFrame(services_.desktop.windowList(), row.id);
    if (!final) {
        log.write("OPEN LIST REGISTER: cancelled — " + row.label() + " " + cg(row.id) + " no longer exists");
        return;
    }
    const SlotFrames frames = services_.displays.slotFrameMap();
    log.write("OPEN LIST REGISTER: " + row.label() + " " + cg(row.id) + shortText(*final) + " → " +
              services_.displays.name(key));
    services_.worker.async([weak = weak_from_this(), row, key, frames, final = *final] {
        if (const auto self = weak.lock()) self->registerOpenRow(row, key, frames, final);
    });
}

void DragResolution::registerOpenRow(const OpenWindow& row, const SlotKey& key, const SlotFrames& frames,
                                     const Rect& finalFrame) {
    Log& log = services_.log;
    const std::string slot = services_.displays.name(key);
    const std::string stays = "OPEN LIST REGISTER: not registered — " + row.label() + " " + cg(row.id) + ": ";
    std::vector<Element> registered;
    for (const auto& window : services_.manager->model().registeredWindows()) registered.push_back(window.element);

    if (row.element) {
        // A returned text is a refusal. Such a row is not resolved again here, unlike a row that
        // came without an element.
        if (const std::optional<std::string> reason = scanner_.validate(row, registered)) {
            log.write(stays + *reason + "; stays in the list");
            return;
        }
        log.write("OPEN LIST REGISTER: row's AX window validated (" + cg(row.id) + ") → " + slot);
        // The result can be ignored because the one case that returns false writes its own log
        // line.
        proveAndRegister(*row.element, row.pid, row.id, byHitTest(row.resolvedBy.value_or("")), row.appName, key,
                         frames, openListVia);
        return;
    }
    std::vector<CGWin> pidWindows;
    for (const CGWin& window : WindowServer(services_.desktop.windowList(), services_.desktop.processes()).onScreen()) {
        if (window.pid == row.pid) pidWindows.push_back(window);
    }
    const auto listed = std::find_if(pidWindows.begin(), pidWindows.end(),
                                     [&](const CGWin& window) { return window.number == row.id; });
    // If the row's window is not on screen now, one is built from the row's number and owner and
    // the frame read at the drop, so that resolve() still has a window to look for.
    const CGWin window = listed != pidWindows.end() ? *listed : CGWin{row.id, row.pid, finalFrame};
    const OpenWindowScanner::Resolution resolution =
        scanner_.resolve(window, scanner_.framedWindows(row.pid), pidWindows, registered);
    switch (resolution.kind) {
        case OpenWindowScanner::Resolution::Kind::resolved:
            log.write("OPEN LIST REGISTER: AX resolved " + cg(row.id) + " (" + resolution.text + ") → " + slot);
            proveAndRegister(*resolution.element, row.pid, row.id, byHitTest(resolution.text), row.appName, key, frames,
                             openListVia);
            return;
        case OpenWindowScanner::Resolution::Kind::ambiguous:
            log.write(stays + resolution.text + "; stays in the list");
            return;
        case OpenWindowScanner::Resolution::Kind::none: {
            // No drag took place, so one is made up: the pointer is the frame's centre and the
            // pre-drag frame equals the frame at the drop. The two frames differ later only if the
            // window moves before or between the tries.
            const DragStart start{finalFrame.center(), row.pid, row.appName, row.id, finalFrame};
            // Starts the full series of four tries. The callback may run long after this method
            // returns, so it owns a copy of the label, while the log is held by reference and must
            // outlive it.
            resolveAndAssign(start, key, openListVia, frames, 0, std::nullopt,
                             [&log, label = row.label()](bool registeredIt) {
                                 if (!registeredIt) {
                                     log.write("OPEN LIST REGISTER: not registered — " + label + " stays in the list");
                                 }
                             });
            return;
        }
    }
}

// The last step of each registering path. The existing proofs and the environment are collected
// anew at each call, because an earlier registration or a moved window changes what the matcher
// has to compare.
bool DragResolution::proveAndRegister(const Element& window, std::int32_t pid, std::int64_t number, bool hitTest,
                                      const std::string& appName, const SlotKey& slotKey, const SlotFrames& frames,
                                      const std::string& via) {
    // A slot of a display that is off has no frame to place the window on.
    if (!frames.has(slotKey)) {
        services_.log.write("DRAG REGISTER: cancelled — not visible → " + services_.displays.name(slotKey) + " via " +
                            via);
        return false;
    }
    std::vector<RegistrationMatcher::Registered> registered;
    for (const auto& claimed : services_.manager->model().registeredProofs())
        registered.push_back({claimed.element, claimed.proof});
    const RestoreEnvironment env =
        RestoreEnvironment::live(services_.desktop.accessibility(), services_.desktop.windowList(),
                                 services_.desktop.processes(), services_.displays, services_.redactor);
    // A number outside the 32-bit range goes in as nullopt, so the proof gets no window number
    // instead of a wrong one.
    const RegistrationMatcher::ProveResult proven =
        RegistrationMatcher::prove(window, pid, claimedNumber(number), hitTest, registered, env);
    services_.manager->registrar().registerWindow(window, pid, appName, slotKey, frames, via, proven);
    // Says that the window was handed over, not that it was proven: `proven` goes to the registrar
    // unchecked.
    return true;
}

// `since` must come from the same desktop clock. Part milliseconds are cut off, so 1.9 ms is
// logged as 1.
int DragResolution::elapsedMs(SteadyTime since) const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(services_.desktop.clock().now() - since).count());
}

// The timeout is set before the element is handed out, so it is in place for the caller's first
// read through it.
Element DragResolution::application(std::int32_t pid) const {
    const Element app = Element::application(pid);
    ax_.accessibility().setMessagingTimeout(app, applicationTimeout);
    return app;
}

}  // namespace pivora

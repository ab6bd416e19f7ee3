// Switch verification: timed samples judge each switch from the outside (is the target in
// front at its slot, do the other slots still show their windows, who holds the keyboard
// focus), end it in one "RESULT #" line and count it in the per-slot tally. Observes only.
#include "engine/switch_verifier.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/slot_stack.h"
#include "engine/switch_support.h"
#include "worker/rect.h"

namespace pivora {
namespace {

using std::chrono::milliseconds;

// After the last sample found the target behind, one more look: a window manager may
// still be restacking.
constexpr Duration onTopRecheckDelay = milliseconds(75);
constexpr double frameTolerance = 3;

std::string boolText(bool value) { return value ? "true" : "false"; }
std::string focusText(bool ok) { return ok ? "OK" : "NG"; }

// PASS for a verdict that begins "PASS", FAIL for "FAIL", OTHER for the rest.
int categoryOf(const std::string& verdict) {
    if (verdict.rfind("PASS", 0) == 0) return 0;
    return verdict == "FAIL" ? 1 : 2;
}

}  // namespace

SwitchVerifier::SwitchVerifier(SlotModel& model, Desktop& desktop, const DisplayRegistry& displays, Log& log,
                               LogRedactor& redactor, const WorkerSteps& steps)
    : model_(model),
      desktop_(desktop),
      accessibility_(desktop.accessibility()),
      displays_(displays),
      log_(log),
      ax_(desktop.accessibility(), redactor),
      steps_(steps) {}

std::string SwitchVerifier::VerifyState::summary() const {
    const std::string before = frontmostBefore ? (*frontmostBefore ? "YES" : "NO") : "UNKNOWN";
    const std::string disturbed = disturbedSeen ? "YES" : guardUnknown ? "UNKNOWN" : "NO";
    // No guard window is ever put back: both restore fields stay NO.
    return "target app frontmost before=" + before + " | activation used=" + (activationUsed ? "YES" : "NO") +
           " | guard disturbed=" + disturbed +
           " (sampled only) | immediate restore used=NO | delayed restore used=NO | frontWindowOnly=" +
           frontWindowOnly + " | mode=" + mode;
}

void SwitchVerifier::verify(std::shared_ptr<const Verification> run, std::vector<Duration> delays) {
    if (delays.empty()) return;
    // Measured from the switch's start, so a late sample does not shift the later ones.
    const Duration elapsed = desktop_.clock().now() - run->start;
    const Duration wait = std::max(Duration::zero(), delays.front() - elapsed);
    steps_.after(wait, [this, run = std::move(run), delays = std::move(delays)]() mutable {
        takeSample(run, std::move(delays));
    });
}

void SwitchVerifier::takeSample(const std::shared_ptr<const Verification>& run, std::vector<Duration> delays) {
    if (model_.generation() != run->gen) {
        finishIncomplete(*run);
        return;
    }
    VerifyState& state = *run->state;
    const std::vector<CGWin> windows = slotWindows(desktop_);
    for (const std::string& phase : std::exchange(state.pendingPhases, {})) {
        sampleGuards(run->gen, phase, run->guards, state, run->start, &windows);
    }
    const bool kept = sampleGuards(run->gen, "verify", run->guards, state, run->start, &windows);
    const Probe onTop = checkTargetOnTop(*run->target, run->slotFrame, windows);
    const Probe focus = state.expectedFocus ? probeFocus(state.expectedFocus->pid, state.expectedFocus->element)
                                            : probeFocus(run->target->pid, run->target->element);
    const std::string prefix =
        "#" + std::to_string(run->gen) + " +" + std::to_string(millisSince(desktop_.clock(), run->start)) + "ms: ";
    log_.write("  verify " + prefix + "target_on_top=" + boolText(onTop.ok) + " | focus=" + focusText(focus.ok) +
               " (frontmost_before=" + optionalText(state.frontmostBefore) + ", " + focus.detail + ") | " +
               state.summary());
    if (!onTop.ok) log_.write("  on_top detail " + prefix + onTop.detail);

    if (delays.size() > 1) {
        delays.erase(delays.begin());
        verify(run, std::move(delays));
        return;
    }
    if (!onTop.ok) {
        steps_.after(onTopRecheckDelay, [this, run, kept, focusOK = focus.ok] { recheckOnTop(*run, kept, focusOK); });
        return;
    }
    std::string verdict = "PASS_SAMPLED (visual flicker unverified)";
    if (state.disturbedSeen || !focus.ok) {
        verdict = "FAIL";
    } else if (state.guardUnknown || !kept) {
        verdict = "INCONCLUSIVE";
    }
    finish(*run, verdict, "true", focus.ok);
}

void SwitchVerifier::recheckOnTop(const Verification& run, bool kept, bool focusOK) {
    if (model_.generation() != run.gen) {
        finishIncomplete(run);
        return;
    }
    // The last sample's guards and focus stand; only the target is looked at again.
    const Probe onTop = checkTargetOnTop(*run.target, run.slotFrame, slotWindows(desktop_));
    log_.write("  on_top recheck #" + std::to_string(run.gen) + " +" +
               std::to_string(millisSince(desktop_.clock(), run.start)) + "ms: target_on_top=" + boolText(onTop.ok) +
               (onTop.ok ? "" : " | " + onTop.detail));
    const VerifyState& state = *run.state;
    std::string verdict = "FAIL";
    if (!state.disturbedSeen && onTop.ok && focusOK) {
        verdict = state.guardUnknown || !kept ? "INCONCLUSIVE" : "PASS_SAMPLED (visual flicker unverified)";
    }
    finish(run, verdict, onTop.ok ? "true (recheck)" : "false (target_on_top failure, rechecked)", focusOK);
}

void SwitchVerifier::finish(const Verification& run, const std::string& verdict, std::string onTopText, bool focusOK) {
    // On top of its slot's windows, but the user sees the full-screen window before it.
    if (onTopText.starts_with("true")) {
        if (const std::optional<CGWin> cover = fullScreenInFront(*run.target, run.slotFrame)) {
            onTopText = "beneath full screen " + windowServer(desktop_).describe(cover);
        }
    }
    log_.write("RESULT #" + std::to_string(run.gen) + ": " + verdict + " — " + run.target->label() + " | " +
               run.state->summary() + " | target_on_top=" + onTopText + " | focus=" + focusText(focusOK));
    record(*run.target, categoryOf(verdict), run.state->disturbedSeen, !focusOK);
}

void SwitchVerifier::finishIncomplete(const Verification& run) {
    log_.write("RESULT #" + std::to_string(run.gen) + ": INCOMPLETE (superseded) | " + run.state->summary() +
               " | target_on_top=UNKNOWN | focus=UNKNOWN");
    record(*run.target, 2, run.state->disturbedSeen, false);
}

bool SwitchVerifier::sampleGuards(std::int64_t gen, const std::string& phase, const std::vector<SlotGuard>& guards,
                                  VerifyState& state, SteadyTime start, const std::vector<CGWin>* windows) {
    std::vector<CGWin> fresh;
    if (!windows) {
        fresh = slotWindows(desktop_);
        windows = &fresh;
    }
    const WindowServer server = windowServer(desktop_);
    // With one guard an empty slot cannot be told from an unreadable one; with several
    // an empty slot that stays empty counts as kept.
    const bool several = guards.size() >= 2;
    bool allKept = true;
    std::string texts;
    for (const SlotGuard& guard : guards) {
        const std::optional<CGWin> now = frontWindowAt(*windows, guard.center);
        std::string text;
        if (guard.win && now) {
            if (guard.win->number == now->number && approxEqual(guard.win->bounds, now->bounds, frameTolerance)) {
                text = "KEPT";
            } else {
                text = "DISTURBED (now " + server.describe(now) + ")";
                state.disturbedSeen = true;
            }
        } else if (several && !guard.win && !now) {
            text = "KEPT (empty)";
        } else if (several && !guard.win) {
            text = "DISTURBED (now " + server.describe(now) + ")";
            state.disturbedSeen = true;
        } else {
            text = "UNKNOWN (guard or current window unavailable)";
            state.guardUnknown = true;
        }
        if (text != "KEPT" && text != "KEPT (empty)") allKept = false;
        if (several) {
            if (!texts.empty()) texts += ", ";
            texts += displays_.name(guard.slot) + ":" + text;
        } else {
            texts = text;
        }
    }
    const std::string shown = guards.size() == 1 ? "other=" + texts : "others=[" + texts + "]";
    log_.write("  sample #" + std::to_string(gen) + " +" + std::to_string(millisSince(desktop_.clock(), start)) +
               "ms [" + phase + "]: " + shown + " | " + state.summary());
    return allKept;
}

std::optional<CGWin> SwitchVerifier::fullScreenInFront(const SlotEntry& target, const Rect& slotFrame) {
    const std::optional<std::uint32_t> number = accessibility_.windowNumber(target.element);
    for (const CGWin& each : windowServer(desktop_).onScreen()) {
        if (number && each.number == *number) return std::nullopt;
        if (each.fullScreen && each.bounds.contains(slotFrame.center())) return each;
    }
    return std::nullopt;
}

SwitchVerifier::Probe SwitchVerifier::checkTargetOnTop(const SlotEntry& target, const Rect& slotFrame,
                                                       const std::vector<CGWin>& windows) {
    // Judged among the slot's own windows, each by its own frame, and whatever covers the
    // slot's centre: a target too small to cover the centre is on top all the same.
    const SlotModel::EntryList entries = slotEntriesOf(target);
    const SlotStack stack(accessibility_, ax_, entries, slotFrame, windows);
    const std::optional<std::size_t> front = stack.frontWindow();
    for (const std::size_t entry : stack.frontEntries()) {
        if (entries[entry]->element == target.element) return {true, ""};
    }
    const std::optional<Rect> targetFrame = ax_.frame(target.element);
    const std::string frameText = targetFrame ? shortText(*targetFrame) : "unreadable";
    if (!front) return {false, "found=none at slot centre | target AX frame=" + frameText};
    const CGWin& found = windows[*front];
    const std::optional<std::uint32_t> number = accessibility_.windowNumber(target.element);

    // Name what lies on top instead.
    const auto app = desktop_.processes().application(found.pid);
    const std::string appName = app && !app->localizedName.empty() ? app->localizedName : "?";
    std::vector<Element> matches;
    for (const Element& window : ax_.elements(applicationElement(accessibility_, found.pid), Attribute::windows)) {
        const auto frame = ax_.frame(window);
        if (frame && approxEqual(*frame, found.bounds, frameTolerance)) matches.push_back(window);
    }
    std::string title = "unknown (no AX window with this frame)";
    if (matches.size() == 1) {
        // The read registers the title with the redactor, so the log masks it.
        title = "\"" + ax_.string(matches.front(), Attribute::title).value_or("") + "\"" +
                (matches.front() == target.element ? " (= target element)" : "");
    } else if (matches.size() > 1) {
        title = "ambiguous (" + std::to_string(matches.size()) + " AX windows with this frame)";
    }
    const std::string reason = found.pid != target.pid ? "pid mismatch"
                               : number                ? "window mismatch"
                               : !targetFrame          ? "target frame unreadable"
                                                       : "frame mismatch";
    return {false, "reason=" + reason + " | found pid=" + std::to_string(found.pid) + " app=" + appName +
                       " title=" + title + " CG#" + std::to_string(found.number) + " frame=" + shortText(found.bounds) +
                       " | target pid=" + std::to_string(target.pid) + " AX frame=" + frameText};
}

SwitchVerifier::Probe SwitchVerifier::probeFocus(std::int32_t pid, const Element& element) {
    const Element app = applicationElement(accessibility_, pid);
    const std::optional<bool> frontmost = ax_.boolean(app, Attribute::frontmost);
    // The application's focused window stands for its focused element's window: the
    // desktop layer knows no finer focus than the window.
    const std::optional<Element> focused = ax_.element(app, Attribute::focusedWindow);
    const bool focusedWindow = focused == element;
    std::string elementText = "none";
    bool elementRight = true;
    if (focused && !focused->isWindow()) {
        elementText = "no_window_attr";
    } else if (focused) {
        elementRight = *focused == element;
        elementText = elementRight ? "target" : "OTHER_WINDOW";
    }

    // What the whole desktop says has the focus; diagnostic only.
    AttributeValue value;
    const AXError appError = accessibility_.copyAttribute(Element::systemWide(), Attribute::focusedApplication, value);
    std::int32_t focusedPid = 0;
    std::string windowText = "n/a";
    if (const Element* focusedApp = std::get_if<Element>(&value); appError == AXError::success && focusedApp) {
        focusedPid = focusedApp->pid;
        AttributeValue window;
        const AXError windowError = accessibility_.copyAttribute(*focusedApp, Attribute::focusedWindow, window);
        if (const Element* focusedWin = std::get_if<Element>(&window); windowError == AXError::success && focusedWin) {
            windowText = *focusedWin == element ? "target" : "other";
        } else {
            windowText = "err=" + codeText(windowError);
        }
    }
    const auto focusedApplication = desktop_.processes().application(focusedPid);
    const std::string name =
        focusedApplication && !focusedApplication->localizedName.empty() ? focusedApplication->localizedName : "?";

    return {frontmost == true && focusedWindow && elementRight,
            "frontmost_now=" + optionalText(frontmost) + ", focusedWindow=" + boolText(focusedWindow) +
                ", focusedElementWindow=" + elementText + ", diag_systemWide[err=" + codeText(appError) +
                " app=" + name + "(" + std::to_string(focusedPid) + ") window=" + windowText + "]"};
}

SlotModel::EntryList SwitchVerifier::slotEntriesOf(const SlotEntry& target) const {
    for (const SlotKey& key : model_.allKeys()) {
        const SlotModel::EntryList& list = model_.entries(key);
        if (std::any_of(list.begin(), list.end(), [&target](const auto& entry) { return entry.get() == &target; }))
            return list;
    }
    return {std::make_shared<SlotEntry>(target)};
}

void SwitchVerifier::record(const SlotEntry& target, int category, bool disturbed, bool focusNG) {
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            if (entry.get() != &target) continue;
            std::vector<std::int64_t> counters = tally_[key];
            ++counters[category];
            if (disturbed) ++counters[3];
            if (focusNG) ++counters[4];
            log_.write("TALLY " + displays_.name(key) + ": PASS=" + std::to_string(counters[0]) +
                       " FAIL=" + std::to_string(counters[1]) + " OTHER=" + std::to_string(counters[2]) +
                       " | DISTURBED=" + std::to_string(counters[3]) + " focusNG=" + std::to_string(counters[4]));
            tally_.set(key, std::move(counters));
            return;
        }
    }
    log_.write("TALLY: target no longer registered; result not counted");
}

}  // namespace pivora

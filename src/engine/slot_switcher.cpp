// Switching: which registered window a slot shows next, and raising it without disturbing
// the other slots and, while the user works elsewhere, without taking the keyboard focus.
#include "engine/slot_switcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/frame_fit.h"
#include "engine/frame_placement.h"
#include "engine/slot_stack.h"
#include "engine/switch_support.h"
#include "worker/application_name.h"
#include "worker/front_window.h"
#include "worker/rect.h"

namespace pivora {
namespace {

using std::chrono::milliseconds;

constexpr double frameTolerance = 3;

// When the samples are taken, from the switch's start.
const std::vector<Duration> verificationDelays = {milliseconds(0), milliseconds(50), milliseconds(150),
                                                  milliseconds(600), milliseconds(750)};

std::string skippedLine(std::int64_t gen, const std::string& reason) {
    return "RESULT #" + std::to_string(gen) + ": SKIPPED — " + reason +
           "; target app frontmost before=UNKNOWN | activation used=NO | guard disturbed=UNKNOWN | immediate "
           "restore used=NO | delayed restore used=NO | target_on_top=UNKNOWN | focus=UNKNOWN";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

SlotSwitcher::SlotSwitcher(SlotModel& model, LivenessPass& liveness, Desktop& desktop, const DisplayRegistry& displays,
                           Log& log, LogRedactor& redactor, const WorkerSteps& steps, PostToMain postToMain)
    : model_(model),
      liveness_(liveness),
      desktop_(desktop),
      accessibility_(desktop.accessibility()),
      displays_(displays),
      log_(log),
      ax_(desktop.accessibility(), redactor),
      postToMain_(std::move(postToMain)),
      verifier_(model, desktop, displays, log, redactor, steps) {}

void SlotSwitcher::cycle(const SlotKey& slotKey, const SlotFrames& frames, std::optional<std::int32_t> frontPID,
                         bool forward, std::function<void()> raised) {
    const Decision decision = desktop_.beginDecision();
    RunOnce notice([this, raised = std::move(raised)]() mutable {
        if (raised) postToMain_(std::move(raised));
    });
    liveness_.prune("switch");
    if (!frames.has(slotKey)) return;
    const SlotModel::EntryList list = model_.entries(slotKey);
    if (list.empty()) {
        log_.write("CYCLE " + displays_.name(slotKey) + ": slot is empty");
        return;
    }
    const std::size_t count = list.size();
    // One list serves the visibility test and, as the state before the switch, the guards.
    std::vector<CGWin> fullScreen;
    const std::vector<CGWin> before = slotWindows(desktop_, &fullScreen);
    const std::size_t from =
        visibleIndex(slotKey, frames[slotKey], before)
            .value_or(static_cast<std::size_t>(std::max<std::int64_t>(model_.current(slotKey), 0)));
    const std::size_t step = forward ? 1 : count - 1;
    const std::size_t first = (from + step) % count;
    std::optional<std::size_t> chosen;
    for (std::size_t tried = 0, candidate = first; tried < count; ++tried, candidate = (candidate + step) % count) {
        if (isAvailable(*list[candidate])) {
            chosen = candidate;
            break;
        }
        log_.write("CYCLE " + displays_.name(slotKey) + ": skip unavailable [" + std::to_string(candidate + 1) + "] " +
                   list[candidate]->label());
    }
    // None available: the walk is back at the first candidate, which the switch skips.
    Switch run{.slotKey = slotKey,
               .index = chosen.value_or(first),
               .frames = frames,
               .before = before,
               .fullScreen = fullScreen,
               .frontPID = frontPID,
               .knownAvailable = chosen.has_value(),
               .postRaised = [&notice] { notice(); }};
    switchTo(run);
}

void SlotSwitcher::show(const Uuid& id, const SlotFrames& frames, std::optional<std::int32_t> frontPID) {
    const Decision decision = desktop_.beginDecision();
    liveness_.prune("show");
    const auto position = model_.find(id);
    if (!position) return;
    if (!frames.has(position->key)) {
        log_.write("SHOW: " + model_.entryAt(*position)->label() + " is in hidden " + displays_.name(position->key) +
                   "; move it to a visible slot first");
        return;
    }
    std::vector<CGWin> fullScreen;
    const std::vector<CGWin> before = slotWindows(desktop_, &fullScreen);
    Switch run{.slotKey = position->key,
               .index = position->index,
               .frames = frames,
               .before = before,
               .fullScreen = fullScreen,
               .frontPID = frontPID,
               .knownAvailable = false,
               .postRaised = [] {}};
    switchTo(run);
}

bool SlotSwitcher::isAvailable(const SlotEntry& entry) const {
    return desktop_.processes().application(entry.pid) && !ax_.rejectReason(entry.element);
}

std::optional<std::size_t> SlotSwitcher::visibleIndex(const SlotKey& slotKey, const Rect& frame,
                                                      const std::vector<CGWin>& windows) const {
    // The front one of the slot's own windows, by its own frame: a window too small to
    // cover the slot's centre is shown all the same, and counting goes on from it.
    const SlotStack stack(accessibility_, ax_, model_.entries(slotKey), frame, windows);
    if (stack.stacked().empty()) return std::nullopt;
    const std::vector<std::size_t>& matches = stack.stacked().front().entries;
    if (matches.size() == 1) return matches.front();
    // Windows of one application stacked on the slot: the shown one, if it is among them.
    const std::int64_t shown = model_.current(slotKey);
    for (const std::size_t match : matches) {
        if (static_cast<std::int64_t>(match) == shown) return match;
    }
    return matches.front();
}

void SlotSwitcher::switchTo(Switch& run) {
    begin(run);
    // Every check costs the desktop round trips before the raise: what the walk over the
    // candidates has just found is not asked again.
    if (!run.knownAvailable) {
        std::optional<std::string> reason = ax_.rejectReason(run.target->element);
        if (!reason && !desktop_.processes().application(run.target->pid)) reason = "app hidden/unavailable";
        if (reason) {
            skip(run, *reason);
            return;
        }
    }
    readStart(run);
    const Steps steps = run.keepFocus ? showKeepingFocus(run) : bringToFront(run);
    announce(run);
    finish(run, steps);
}

void SlotSwitcher::begin(Switch& run) {
    run.gen = model_.advanceGeneration();
    run.target = model_.entries(run.slotKey)[run.index];
    run.slotFrame = run.frames[run.slotKey];
    for (const SlotFrames::Item& item : run.frames.items) {
        if (item.key == run.slotKey) continue;
        run.guards.push_back({item.key, item.rect.center(), frontWindowAt(run.before, item.rect.center())});
    }
    run.guardWin = run.guards.empty() ? std::nullopt : run.guards.front().win;
    run.otherCenter = run.guards.empty() ? run.slotFrame.center() : run.guards.front().center;
}

void SlotSwitcher::skip(Switch& run, const std::string& reason) {
    run.postRaised();
    writeOpening(run);
    log_.write(skippedLine(run.gen, reason));
}

void SlotSwitcher::readStart(Switch& run) {
    run.start = desktop_.clock().now();
    run.state = std::make_shared<VerifyState>();
    run.state->frontmostBefore = ax_.boolean(applicationElement(accessibility_, run.target->pid), Attribute::frontmost);
    run.work = workingWindow(run.frontPID, run.frames, run.fullScreen);
    run.keepFocus = run.work && run.work->slotKey != run.slotKey;
    if (run.keepFocus) run.state->expectedFocus = VerifyState::Focus{run.work->pid, run.work->element};
}

void SlotSwitcher::announce(Switch& run) {
    if (std::exchange(run.announced, true)) return;
    run.postRaised();
    writeOpening(run);
    const std::optional<WorkingWindow>& work = run.work;
    if (work && !work->positionMismatch.empty()) log_.write(work->positionMismatch);
    if (!work) {
        log_.write("  working window: none");
    } else {
        const std::string label = workingLabel(*work);
        log_.write("  working window: " + label + " side=" + (work->slotKey ? displays_.name(*work->slotKey) : "none"));
        if (run.keepFocus) run.state->mode = "INACTIVE_SIDE keep focus on " + label;
    }
    log_.write("  " + run.state->summary());
}

// The guards' descriptions are read for the log only: they wait until the raise has been sent.
void SlotSwitcher::writeOpening(const Switch& run) {
    const WindowServer server = windowServer(desktop_);
    log_.write("SWITCH #" + std::to_string(run.gen) + " " + displays_.name(run.slotKey) + " → [" +
               std::to_string(run.index + 1) + "/" + std::to_string(model_.entries(run.slotKey).size()) + "] " +
               run.target->label());
    log_.write("  strategy=FRONT_WINDOW_ONLY_V1");
    for (const SlotGuard& guard : run.guards) {
        log_.write("  guard(" + displays_.name(guard.slot) + ") = " + server.describe(guard.win));
    }
    // The window manager keeps it in front while the user works in it: the switch
    // neither waits for nor fights it.
    if (const std::optional<CGWin> inFront = frontWindowAt(run.fullScreen, run.slotFrame.center())) {
        log_.write("  full screen in front: " + server.describe(inFront) + " — the slot's windows stack beneath it");
    }
}

void SlotSwitcher::finish(Switch& run, const Steps& steps) {
    // Whatever the steps achieved: the verification judges that.
    model_.setCurrent(run.slotKey, static_cast<std::int64_t>(run.index));
    log_.write("  steps: " + joined(steps, " → ") + " [" + std::to_string(millisSince(desktop_.clock(), run.start)) +
               "ms]");
    // Only a diagnostic, so it waits until the target is up.
    if (run.guardWin) checkGuardMatch(*run.guardWin);

    verifier_.verify(std::make_shared<const Verification>(
                         Verification{run.gen, run.target, run.slotFrame, std::move(run.guards), run.state, run.start}),
                     verificationDelays);
    model_.publish();
}

void SlotSwitcher::sample(const Switch& run, const std::string& phase, const std::vector<CGWin>* windows) {
    verifier_.sampleGuards(run.gen, phase, run.guards, *run.state, run.start, windows);
}

std::optional<SlotSwitcher::WorkingWindow> SlotSwitcher::workingWindow(std::optional<std::int32_t> frontPID,
                                                                       const SlotFrames& frames,
                                                                       const std::vector<CGWin>& fullScreen) {
    if (!frontPID || *frontPID == desktop_.processes().ownPid()) return std::nullopt;
    const std::optional<Element> focused =
        ax_.element(applicationElement(accessibility_, *frontPID), Attribute::focusedWindow);
    if (!focused) return std::nullopt;

    WorkingWindow work{*frontPID, *focused, std::nullopt, ""};

    std::optional<SlotKey> assigned;
    if (const auto position = model_.find(*focused); position && frames.has(position->key)) assigned = position->key;
    // A full-screen window lies on every slot of its display: it counts in the slot it is
    // registered in, and in none when it is not.
    const auto isFullScreen = [&] {
        const std::optional<std::uint32_t> number = accessibility_.windowNumber(*focused);
        return number && std::ranges::any_of(fullScreen, [&](const CGWin& each) { return each.number == *number; });
    };
    if (!fullScreen.empty() && isFullScreen()) {
        work.slotKey = assigned;
        return work;
    }
    const std::optional<Rect> frame = ax_.frame(*focused);
    if (!frame) {
        work.slotKey = assigned;
        return work;
    }
    // A registered window dragged elsewhere counts where it lies now; an unregistered one
    // lying on a slot counts as working in that slot.
    const std::optional<SlotKey> actual = frames.keyAt(frame->center());
    if (assigned && actual && *assigned != *actual) {
        work.positionMismatch = "  working window position mismatch: assigned=" + displays_.name(*assigned) +
                                " actual=" + displays_.name(*actual) + " → working side=" + displays_.name(*actual);
    }
    work.slotKey = actual ? actual : assigned;
    return work;
}

std::string SlotSwitcher::workingLabel(const WorkingWindow& work) {
    return applicationName(desktop_.processes(), work.pid) + " — " +
           ax_.string(work.element, Attribute::title).value_or("");
}

void SlotSwitcher::checkGuardMatch(const CGWin& window) {
    std::size_t matches = 0;
    for (const Element& candidate : ax_.elements(applicationElement(accessibility_, window.pid), Attribute::windows)) {
        const auto frame = ax_.frame(candidate);
        if (frame && approxEqual(*frame, window.bounds, frameTolerance) && !ax_.rejectReason(candidate)) ++matches;
    }
    if (matches != 1) {
        log_.write("  guard AX match unavailable/ambiguous (matches=" + std::to_string(matches) +
                   "); restoration disabled");
    }
}

bool SlotSwitcher::realignTarget(Switch& run) {
    SlotEntry& target = *run.target;
    const Rect& slotFrame = run.slotFrame;
    // An unreadable frame is left alone.
    const std::optional<Rect> frame = ax_.frame(target.element);
    if (!frame) return false;
    // Still where the last placement onto this frame left it: the window comes no nearer
    // (its minimum size is larger than the slot), and placing it again changes nothing.
    const auto& last = target.lastPlacement;
    if (last && last->slotFrame == slotFrame && last->frame == *frame) return false;
    if (fitsSlot(*frame, slotFrame, sizeStep(accessibility_, target.element))) return false;
    announce(run);
    applyFrame(accessibility_, ax_, log_, target, slotFrame);
    return true;
}

SlotSwitcher::Steps SlotSwitcher::bringToFront(Switch& run) {
    SlotEntry& target = *run.target;
    VerifyState& state = *run.state;
    Steps steps;
    // The samples of the steps up to the raise are taken from one list read after it.
    std::vector<std::string> phases;
    if (realignTarget(run)) {
        steps.push_back("realign target only");
        phases.emplace_back("after realign");
    }
    // The window's own and its application's focused window are one request on this desktop,
    // sent without waiting for the window manager's answer: the verification judges it.
    steps.push_back("AXMain=" + codeText(accessibility_.setAttribute(target.element, Attribute::main, true)));
    phases.emplace_back("after AXMain");
    steps.push_back("target AXRaise=" + codeText(accessibility_.performAction(target.element, Action::raise)));
    announce(run);
    phases.emplace_back("after target AXRaise");

    const Element app = applicationElement(accessibility_, target.pid);
    const std::optional<bool> frontNow = ax_.boolean(app, Attribute::frontmost);
    if (state.frontmostBefore == true || frontNow != false) {
        steps.push_back("activation skipped (before=" + optionalText(state.frontmostBefore) +
                        ", now=" + optionalText(frontNow) + ")");
        // Nothing more is decided from the stacking: its samples wait for the verification's
        // first look.
        state.pendingPhases = std::move(phases);
        return steps;
    }

    const std::vector<CGWin> windows = slotWindows(desktop_);
    for (const std::string& phase : phases) sample(run, phase, &windows);
    const std::optional<CGWin> nowWin = frontWindowAt(windows, run.otherCenter);
    steps.push_back("guard immediately before activation=" + windowServer(desktop_).describe(nowWin));
    const std::optional<CGWin>& guardWin = run.guardWin;
    if (!nowWin || !guardWin) {
        state.guardUnknown = true;
    } else if (nowWin->number != guardWin->number || !approxEqual(nowWin->bounds, guardWin->bounds, frameTolerance)) {
        state.disturbedSeen = true;
    }
    state.activationUsed = true;
    std::int32_t lookup = 0;
    const std::int32_t activation = setFrontProcessFrontWindowOnly(desktop_.processes(), target.pid, &lookup);
    accessibility_.setAttribute(target.element, Attribute::main, true);
    const AXError raised = accessibility_.performAction(target.element, Action::raise);
    state.frontWindowOnly = activation == 0 ? "OK(OSStatus=0)" : "ERROR(OSStatus=" + codeText(activation) + ")";
    steps.push_back("GetProcessForPID OSStatus=" + codeText(lookup));
    steps.push_back("SetFrontProcessWithOptions(kSetFrontProcessFrontWindowOnly) OSStatus=" + codeText(activation));
    steps.push_back("target AXMain+AXRaise=" + codeText(raised) + " (guard raise disabled)");
    sample(run, "after frontWindowOnly+target", nullptr);
    return steps;
}

SlotSwitcher::Steps SlotSwitcher::showKeepingFocus(Switch& run) {
    SlotEntry& target = *run.target;
    const WorkingWindow& work = *run.work;
    VerifyState& state = *run.state;
    Steps steps;
    if (realignTarget(run)) steps.push_back("realign target only");
    // The raise itself waits, bounded by the messaging timeout, until the window manager
    // has restacked, so the on-top check below needs no pause before it.
    steps.push_back("target AXRaise (no activation)=" +
                    codeText(accessibility_.performAction(target.element, Action::raise)));
    announce(run);
    const std::vector<CGWin> windows = slotWindows(desktop_);
    sample(run, "after target AXRaise (no activation)", &windows);

    Processes& processes = desktop_.processes();
    if (verifier_.checkTargetOnTop(target, run.slotFrame, windows).ok || target.pid == work.pid) {
        steps.push_back("on top without activation");
    } else {
        // Only an activation brings it up: the target's application with that window only,
        // then the user's application back in front.
        state.activationUsed = true;
        const std::int32_t toTarget = setFrontProcessFrontWindowOnly(processes, target.pid);
        accessibility_.performAction(target.element, Action::raise);
        const std::int32_t back = setFrontProcessFrontWindowOnly(processes, work.pid);
        state.frontWindowOnly = "fallback target=" + codeText(toTarget) + " back=" + codeText(back);
        steps.push_back("not on top → fallback FrontWindowOnly(target) OSStatus=" + codeText(toTarget) +
                        " → AXRaise target → FrontWindowOnly(working app) OSStatus=" + codeText(back));
        sample(run, "after fallback activate→return", nullptr);
    }

    const Probe focus = verifier_.probeFocus(work.pid, work.element);
    if (focus.ok) {
        steps.push_back("working focus kept");
        return steps;
    }
    std::string restore = "working focus lost (" + focus.detail + ") → restore:";
    if (ax_.boolean(applicationElement(accessibility_, work.pid), Attribute::frontmost) != true) {
        const std::int32_t status = setFrontProcessFrontWindowOnly(processes, work.pid);
        state.activationUsed = true;
        state.frontWindowOnly = "restore working app=" + codeText(status);
        restore += " FrontWindowOnly(working app) OSStatus=" + codeText(status);
    }
    accessibility_.setAttribute(work.element, Attribute::main, true);
    accessibility_.performAction(work.element, Action::raise);
    accessibility_.setAttribute(work.element, Attribute::focused, true);
    steps.push_back(restore + " AXMain+AXRaise+AXFocused(working)");
    sample(run, "after working focus restore", nullptr);
    return steps;
}

}  // namespace pivora

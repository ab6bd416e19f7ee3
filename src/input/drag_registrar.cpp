// The drag state machine: press, drag steps, modifier changes, release and cancel.
#include "input/drag_registrar.h"

#include <algorithm>
#include <cmath>

#include "input/frame_probe.h"
#include "settings/drag_register_key.h"
#include "worker/application_name.h"
#include "worker/rect.h"

namespace pivora {

namespace {

// It paces more than the drag steps: awaitCatchUp and settle wait by it too, so a trailing window
// is read about twenty times within catchUpBound at most.
constexpr double probeInterval = 0.05;  // seconds between frame probes while a move is not yet seen
// Seconds after the last motion, and after the release, during which a trailing window is
// still looked for: a manager behind the pointer catches up within a few frames.
constexpr double catchUpBound = 1.0;
// Seconds a trailing window's frame must hold still after the release, its manager
// answering, to be judged where it stopped: longer than a frame of a manager on a busy machine.
constexpr double stillFor = 0.2;
constexpr double handOverDelay = 0.12;  // seconds: the application settles after the release
// More than log wording: releaseRegister compares a target's via with this text to decide whether
// the card may be absorbed. Targets picked by the register key carry "drag+" and the key's raw
// value instead.
constexpr const char* dropAreaVia = "settings drop area";

// Cuts towards zero rather than rounding, so 12.9 gives "12" and -0.7 gives "0". A delta logged as
// 0 can therefore still be a movement of less than one unit.
std::string whole(double value) { return std::to_string(static_cast<std::int64_t>(std::trunc(value))); }

std::string pointText(Point point) { return "(" + whole(point.x) + "," + whole(point.y) + ")"; }

std::string cg(std::int64_t number) { return "CG#" + std::to_string(number); }

// The move test at the release; nothing when the window is gone.
std::optional<MoveResult> moveOf(const DragStart& start, const std::optional<Rect>& final, Point pointer) {
    return final ? std::optional(evaluate(start, *final, pointer)) : std::nullopt;
}

}  // namespace

// The registrar has to be owned by a shared_ptr, because recheckLater and releaseRegister take
// weak_from_this(). The constructor is private, which rules out make_shared and leaves this as the
// way to build one.
std::shared_ptr<DragRegistrar> DragRegistrar::create(Services services) {
    return std::shared_ptr<DragRegistrar>(new DragRegistrar(std::move(services)));
}

DragRegistrar::DragRegistrar(Services services) : services_(std::move(services)) {}

void DragRegistrar::handle(MouseKind kind, Point pointer, EventFlags flags, std::optional<InputMoment> moment) {
    switch (kind) {
        case MouseKind::down: press(pointer, flags, moment); return;
        case MouseKind::dragged: drag(pointer, flags); return;
        case MouseKind::up: release(pointer, flags, moment); return;
        case MouseKind::cancel: cancel(); return;
        case MouseKind::flags:
            // A re-check replays the last motion with these flags. Without this update, a register
            // key pressed while the pointer rests and the window still trails would be missed when
            // the window is finally seen moving.
            if (lastMotion_) lastMotion_->flags = flags;
            if (!tracking_ || !moving_) return;
            if (registerHeld(flags) || unregisterHeld(flags)) logBegin();
            updateFeedback(pointer, flags);
            return;
    }
}

// Clears only what is on screen. The tracking state belongs to the callers, press and cancel, and
// a release still waiting for its verdict is left alone.
void DragRegistrar::reset() {
    setDropHover(std::nullopt);
    services_.outlines.hide();
    services_.card.dismiss();
    endSettingsDrag();
}

void DragRegistrar::press(Point pointer, EventFlags flags, std::optional<InputMoment> moment) {
    // Has to run before the id and beginLogged_ change: the old release is logged under dragID_,
    // and releaseRegister reads beginLogged_ to tell whether that drag was announced. Once the id
    // has moved on, recheckRelease would drop the release unjudged.
    judgeWaitingRelease();
    // The new id makes everything still queued for the previous drag stale: re-checks return at
    // once, and a late completion leaves the card alone.
    ++dragID_;
    moving_ = false;
    start_.reset();
    lastMotion_.reset();
    beginLogged_ = false;
    reset();
    const bool dropAreas = dropAreasOnScreen();
    // Tracking needs Accessibility permission and at least one way to use a drop: a drop area on
    // screen, a register key with a non-zero mask, or an active unregister key. Otherwise the
    // window list is not even read.
    tracking_ =
        services_.desktop.accessibility().isTrusted() &&
        (dropAreas || services_.settings.dragKey().mask() != 0 || services_.settings.activeUnregisterKey().has_value());
    preflightRejected_.reset();
    if (!tracking_) return;

    Processes& processes = services_.desktop.processes();
    WindowList& windowList = services_.desktop.windowList();
    const PreflightScene scene{moment ? windowList.copyWindowInfo(WindowListOption::allLayers, *moment)
                                      : windowList.copyWindowInfo(WindowListOption::allLayers),
                               processes.ownPid(), decorativePanels(),
                               [&processes](std::int32_t pid) { return applicationName(processes, pid); }};
    PreflightOutcome outcome = preflightDecision(scene, pointer);
    if (const auto& window = outcome.result.window) {
        start_ = DragStart{pointer, window->pid, window->owner, window->number, window->frame};
        spanOfDisplay(*start_);
        // Forgets the previous drag's probe time, so the first drag step probes at once instead of
        // waiting out an old interval.
        lastProbe_.reset();
        if (dropAreas || registerHeld(flags) || unregisterHeld(flags)) logBegin();
        return;
    }
    tracking_ = false;
    // Kept so that the release can log why nothing happened. Braces initialise from left to right,
    // so the reason is copied before the outcome is moved from.
    preflightRejected_ = Rejection{outcome.result.reason, std::move(outcome), pointer};
}

void DragRegistrar::drag(Point pointer, EventFlags flags) {
    if (!tracking_ || !start_) return;
    if (registerHeld(flags) || unregisterHeld(flags)) logBegin();
    // Recorded before the probe, because a re-check works from this position and measures
    // catchUpBound from this time.
    lastMotion_ = Motion{pointer, flags, services_.desktop.clock().now()};
    // Until a probe has seen the window follow, the drag shows nothing. Once one has, moving_
    // stays set until the release or a cancel and no further probe is made.
    if (!moving_) {
        if (!probeSeesMove(pointer)) {
            awaitCatchUp();
            return;
        }
        startMoving();
    }
    updateFeedback(pointer, flags);
}

// False can also mean that no probe was due. After a probe at 0.00 s, a step at 0.02 s returns
// false without reading the frame, and one at 0.06 s reads it. Callers therefore answer false with
// awaitCatchUp rather than giving up.
bool DragRegistrar::probeSeesMove(Point pointer) {
    const SteadyTime now = services_.desktop.clock().now();
    if (lastProbe_ && now - *lastProbe_ < seconds(probeInterval)) return false;
    lastProbe_ = now;
    // The interface thread asks often: one window, from what the desktop has already told.
    const std::optional<Rect> frame = services_.desktop.windowList().knownFrame(start_->number);
    return frame && evaluate(*start_, *frame, pointer).isWindowMove();
}

void DragRegistrar::startMoving() {
    moving_ = true;
    if (dropAreasOnScreen()) {
        logBegin();
        services_.card.show(start_->pid, start_->appName, "");
        beginSettingsDrag(start_->number);
    }
}

void DragRegistrar::awaitCatchUp() {
    if (recheckQueuedFor_ == dragID_) return;
    recheckQueuedFor_ = dragID_;
    // Waits only for the rest of the interval: with the last probe 0.03 s ago, the re-check comes
    // in 0.02 s. An overdue probe would give a negative wait, which is raised to zero below.
    const Duration untilDue =
        lastProbe_ ? *lastProbe_ + seconds(probeInterval) - services_.desktop.clock().now() : Duration::zero();
    recheckLater(std::max(untilDue, Duration::zero()), &DragRegistrar::recheck);
}

void DragRegistrar::recheckLater(Duration after, void (DragRegistrar::*recheck)(std::int64_t)) {
    // The scheduler's thread only hands the re-check to the main thread, where the drag lives.
    services_.desktop.scheduler().schedule(
        after, [weak = weak_from_this(), postToMain = services_.postToMain, dragID = dragID_, recheck] {
            // The weak pointer is locked only inside the posted task, so the scheduler's thread
            // never holds the registrar and cannot be the one to destroy it. The id lets the
            // re-check recognise that its drag is over.
            postToMain([weak, dragID, recheck] {
                if (const auto self = weak.lock()) (self.get()->*recheck)(dragID);
            });
        });
}

void DragRegistrar::recheck(std::int64_t dragID) {
    // Cleared first, or awaitCatchUp below would take this re-check for one still queued and stop
    // the chain. The comparison keeps a late re-check of an older drag from clearing a newer
    // drag's mark.
    if (recheckQueuedFor_ == dragID) recheckQueuedFor_.reset();
    // Released, cancelled, followed already or a newer drag: nothing to look for.
    if (dragID != dragID_ || !tracking_ || !start_ || moving_ || !lastMotion_) return;
    // Ends the chain once the pointer has rested for longer than the bound. A later drag step
    // renews lastMotion_ and queues a re-check again.
    if (services_.desktop.clock().now() - lastMotion_->at > seconds(catchUpBound)) return;
    if (!probeSeesMove(lastMotion_->pointer)) {
        awaitCatchUp();
        return;
    }
    startMoving();
    updateFeedback(lastMotion_->pointer, lastMotion_->flags);
}

void DragRegistrar::updateFeedback(Point pointer, EventFlags flags) {
    // The unregister key comes first, as in release, where it leaves the drop without a target. No
    // slot or drop area may then look like a destination, so all feedback goes.
    if (unregisterHeld(flags)) {
        setDropHover(std::nullopt);
        services_.outlines.hide();
        services_.card.dismiss();
        updateSettingsDragHover(std::nullopt);
        return;
    }
    // A drop area wins over the slot beneath it and needs no key, the same order as in dropSide,
    // so what is highlighted is what a release here would pick.
    const std::optional<SlotID> hovered = hoveredDropArea(pointer);
    std::optional<SlotKey> underPointer;
    if (hovered) {
        services_.outlines.hide();
    } else if (registerHeld(flags)) {
        underPointer = services_.displays.slotFrameMap().keyAt(pointer);
        services_.outlines.show(underPointer);
    } else {
        services_.outlines.hide();
    }
    const bool dropAreas = dropAreasOnScreen();
    std::optional<SlotID> hover = hovered;
    // With the register key held over a real slot of the display shown in the settings window, the
    // matching drop area lights up too. Slots of other displays have no counterpart there.
    if (!hover && dropAreas && underPointer && underPointer->display == services_.displays.state().settingsID) {
        hover = underPointer->slot;
    }
    setDropHover(hover);
    if (dropAreas) services_.card.follow(pointer, hover);
    else services_.card.dismiss();
    updateSettingsDragHover(hover);
}

void DragRegistrar::release(Point pointer, EventFlags flags, std::optional<InputMoment> moment) {
    if (!tracking_ && preflightRejected_) {
        // The rejection is logged only when the drop would have hit a target. Ordinary clicks and
        // drags that fail the preflight stay out of the log.
        if (dropSide(pointer, flags)) {
            const Rejection& rejection = *preflightRejected_;
            const std::optional<PreflightWindow>& by = rejection.outcome.rejectedBy;
            services_.log.write("DRAG REGISTER: not started — preflight rejected (" + rejection.reason +
                                ") [pointer=" + pointText(rejection.pointer) +
                                " by=" + (by ? by->describe(bundleOf(by->pid)) : "none") + "]");
        }
    }
    preflightRejected_.reset();
    if (!tracking_) return;
    tracking_ = false;
    const bool unregister = unregisterHeld(flags);
    // Taken before the settings window leaves its drag mode.
    const std::optional<Target> target = unregister ? std::nullopt : dropSide(pointer, flags);
    setDropHover(std::nullopt);
    services_.outlines.hide();
    endSettingsDrag();
    moving_ = false;
    // Emptying start_ leaves the rest of the release working on its own copy, which can outlive
    // this call inside a waiting Release.
    const std::optional<DragStart> start = std::exchange(start_, std::nullopt);
    // A register drop keeps the card until its verdict: it may be absorbed into a drop area.
    if (unregister || !start) services_.card.dismiss();
    if (!start) return;
    // Taken before the frame is read, since that read may take time. If it takes 0.3 s, the
    // stillness counts from 0.3 s, but the deadline stays 1.0 s after this point.
    const SteadyTime releasedAt = services_.desktop.clock().now();
    const std::optional<Rect> frame = releasedFrame(services_.desktop.windowList(), start->number, moment);
    // Still from when it was read, which may be a while after the release.
    settle(Release{*start, pointer, target, unregister, moment, frame, services_.desktop.clock().now(),
                   releasedAt + seconds(catchUpBound)});
}

void DragRegistrar::settle(Release released) {
    const SteadyTime now = services_.desktop.clock().now();
    // A manager that answers round trips while its move still trails (Mutter moves windows
    // at its frame clock) may yet bring the window under the pointer. One that refused the
    // move, or stopped it elsewhere, holds the frame still.
    const std::optional<MoveResult> result = moveOf(released.start, released.frame, released.pointer);
    // Only a window that moved at its old size without matching the pointer is worth waiting for.
    // One that is gone, resized or unmoved is judged at once.
    const bool trails = result && result->moved && !result->sizeChanged && !result->followsPointer;
    // A frame unchanged since 0.0 s is judged at the first re-read from 0.2 s on. One that keeps
    // changing starts that count again each time, and the deadline ends the wait.
    if (!trails || now - released.frameSince >= seconds(stillFor) || now >= released.deadline) {
        judge(released);
        return;
    }
    waitingRelease_ = std::move(released);
    recheckLater(seconds(probeInterval), &DragRegistrar::recheckRelease);
}

void DragRegistrar::recheckRelease(std::int64_t dragID) {
    // Judged already at a newer press.
    if (dragID != dragID_ || !waitingRelease_) return;
    // Taken out before the frame is read; settle stores it again only if the window still trails,
    // so each release gets one verdict.
    Release released = *std::exchange(waitingRelease_, std::nullopt);
    // A manager starved of the processor neither moves the window nor answers: its frame
    // holds still only while it answers.
    const bool answered = services_.desktop.windowList().awaitManager();
    const std::optional<Rect> frame =
        droppedFrame(services_.desktop.windowList(), released.start.number, released.moment);
    // A new frame or an unanswered round trip restarts the stillness count but not the deadline,
    // so the wait stays bounded. A window that has gone gives no frame, and settle then judges it
    // at once.
    if (frame != released.frame || !answered) {
        released.frame = frame;
        released.frameSince = services_.desktop.clock().now();
    }
    settle(std::move(released));
}

void DragRegistrar::judgeWaitingRelease() {
    if (!waitingRelease_) return;
    Release released = *std::exchange(waitingRelease_, std::nullopt);
    // One last read, then the verdict, even if the window still trails: the new press is about to
    // take over the drag id and the state that the wait depends on.
    released.frame = droppedFrame(services_.desktop.windowList(), released.start.number, released.moment);
    judge(released);
}

void DragRegistrar::judge(const Release& released) {
    if (released.unregister) {
        releaseUnregister(released.start, released.frame, released.pointer);
    } else {
        releaseRegister(released.start, released.frame, released.target, released.pointer);
    }
}

void DragRegistrar::releaseUnregister(const DragStart& start, const std::optional<Rect>& final, Point pointer) {
    const std::optional<MoveResult> result = moveOf(start, final, pointer);
    logEnd(start, result, final, std::nullopt);
    if (!result || !result->isWindowMove()) {
        services_.log.write("DRAG UNREGISTER: ignored (not a window move) — " + start.appName + " " + cg(start.number));
        return;
    }
    // The task owns a copy of start and holds the resolution weakly, so it needs nothing from the
    // registrar and does nothing if the resolution is gone by then.
    services_.worker.after(handOverDelay, [weak = std::weak_ptr(services_.resolution), start] {
        if (const auto resolution = weak.lock()) resolution->resolveAndUnregister(start);
    });
}

void DragRegistrar::releaseRegister(const DragStart& start, const std::optional<Rect>& final,
                                    const std::optional<Target>& target, Point pointer) {
    const std::optional<MoveResult> result = moveOf(start, final, pointer);
    // A plain window drag, with no target and never announced by logBegin, ends without a log
    // line. Once DRAG BEGIN was written, the end is logged even without a target.
    if (!target && !beginLogged_) {
        services_.card.dismiss();
        return;
    }
    logEnd(start, result, final, target);
    if (!target) {
        services_.card.dismiss();
        return;
    }
    if (!result || !result->isWindowMove()) {
        services_.log.write("DRAG REGISTER: ignored (not a window move) — " + start.appName + " → " +
                            services_.displays.name(target->slotKey) + " via " + target->via);
        services_.card.dismiss();
        return;
    }
    std::optional<Rect> absorbInto;
    // The area is asked for again at the verdict. If it is no longer on screen there is nothing to
    // shrink into, and the card goes now instead of waiting for the worker.
    if (target->via == dropAreaVia) absorbInto = settingsDropRect(target->slotKey.slot);
    if (!absorbInto) services_.card.dismiss();
    const std::int64_t dragID = dragID_;
    // A copy from the time of the verdict, so the worker assigns by the slots as they were then,
    // even if the displays are configured anew during the delay.
    const SlotFrames frames = services_.displays.slotFrameMap();
    // Called with the outcome of the assignment, it touches the card only from the main thread,
    // and only if an area was found and no newer press has come.
    auto completion = [weak = weak_from_this(), postToMain = services_.postToMain, absorbInto, dragID](bool ok) {
        postToMain([weak, absorbInto, dragID, ok] {
            const auto self = weak.lock();
            // A newer drag owns the card now.
            if (!self || !absorbInto || self->dragID_ != dragID) return;
            if (ok) self->services_.card.absorb(*absorbInto);
            else self->services_.card.dismiss();
        });
    };
    // The lambda is mutable because it moves the completion on to the resolution; a const capture
    // could not be moved from.
    services_.worker.after(handOverDelay, [weak = std::weak_ptr(services_.resolution), start, target = *target, frames,
                                           completion = std::move(completion)]() mutable {
        if (const auto resolution = weak.lock()) {
            resolution->resolveAndAssign(start, target.slotKey, target.via, frames, 0, std::nullopt,
                                         std::move(completion));
        }
    });
}

// A queued re-check needs no cancelling, since it finds tracking_ false and returns. The log line
// appears only if a drag was being tracked.
void DragRegistrar::cancel() {
    if (tracking_) services_.log.write("DRAG REGISTER: cancelled");
    tracking_ = false;
    moving_ = false;
    start_.reset();
    reset();
}

void DragRegistrar::spanOfDisplay(DragStart& start) const {
    // The first visible frame that holds the window's centre decides; with none, start is left as
    // it was. A window 1910 wide on an area 1920 wide leaves 10 to compare with followTolerance,
    // and one wider than the area gives a negative rest and counts as spanning.
    for (const auto& [id, area] : services_.displays.state().visibleFrames) {
        if (!area.contains(start.frame.center())) continue;
        // No room to follow the pointer further than a lagging window may trail it: a
        // maximised terminal falls short of the display by part of a character cell.
        start.spansWidth = area.width - start.frame.width <= followTolerance;
        start.spansHeight = area.height - start.frame.height <= followTolerance;
        return;
    }
}

bool DragRegistrar::registerHeld(EventFlags flags) const {
    return heldDragKeys(services_.settings.dragKey(), services_.settings.activeUnregisterKey(), flags).registerKey;
}

bool DragRegistrar::unregisterHeld(EventFlags flags) const {
    return heldDragKeys(services_.settings.dragKey(), services_.settings.activeUnregisterKey(), flags).unregisterKey;
}

bool DragRegistrar::dropAreasOnScreen() const {
    for (const SlotID slot : services_.displays.settingsSlots()) {
        if (settingsDropRect(slot)) return true;
    }
    return false;
}

std::optional<SlotID> DragRegistrar::hoveredDropArea(Point pointer) const {
    // Asks the hook afresh for each slot, so areas that move or vanish during a drag are followed.
    // Where areas overlap, the first in settingsSlots order wins.
    for (const SlotID slot : services_.displays.settingsSlots()) {
        if (const std::optional<Rect> area = settingsDropRect(slot); area && area->contains(pointer)) return slot;
    }
    return std::nullopt;
}

std::optional<DragRegistrar::Target> DragRegistrar::dropSide(Point pointer, EventFlags flags) const {
    // Over a drop area the target is that slot on the settings window's display, whatever keys are
    // held. Elsewhere the register key must be down and the pointer inside a slot frame, or there
    // is no target.
    if (const std::optional<SlotID> slot = hoveredDropArea(pointer)) {
        return Target{{services_.displays.state().settingsID, *slot}, dropAreaVia};
    }
    if (!registerHeld(flags)) return std::nullopt;
    const std::optional<SlotKey> key = services_.displays.slotFrameMap().keyAt(pointer);
    if (!key) return std::nullopt;
    return Target{*key, "drag+" + services_.settings.dragKey().rawValue()};
}

void DragRegistrar::logBegin() {
    // Callers may ask on every step, as one line is written per drag. It reports the position and
    // frame of the press, even when the key went down much later.
    if (!start_ || beginLogged_) return;
    beginLogged_ = true;
    services_.log.write("DRAG BEGIN #" + std::to_string(dragID_) + " pointer=" + pointText(start_->pointer) +
                        " app=" + start_->appName + " pid=" + std::to_string(start_->pid) + " " + cg(start_->number) +
                        " frame=" + shortText(start_->frame) + " source=CGWindowList");
}

void DragRegistrar::logEnd(const DragStart& start, const std::optional<MoveResult>& result,
                           const std::optional<Rect>& final, const std::optional<Target>& target) {
    const std::string head =
        "DRAG END #" + std::to_string(dragID_) + " " + start.appName + " " + cg(start.number) + ": ";
    if (!result || !final) {
        services_.log.write(head + "window gone at mouseUp → verdict=REJECT reason=window not found");
        return;
    }
    std::string verdict = "WINDOW_MOVE";
    if (!result->isWindowMove()) {
        verdict = "REJECT";
        // Only the first reason that applies is named: a window that was resized and also failed
        // to follow the pointer is logged as "size changed".
        if (result->sizeChanged) verdict += " reason=size changed";
        else if (!result->moved) verdict += " reason=window did not move";
        else verdict += " reason=window did not follow pointer";
    }
    services_.log.write(
        head + "pointerΔ=(" + whole(result->pointerDX) + "," + whole(result->pointerDY) + ") windowΔ=(" +
        whole(result->dx) + "," + whole(result->dy) + ") sizeChanged=" + (result->sizeChanged ? "true" : "false") +
        " final=" + shortText(*final) + " verdict=" + verdict +
        " target=" + (target ? services_.displays.name(target->slotKey) + " via " + target->via : "none"));
}

std::string DragRegistrar::bundleOf(std::int32_t pid) const {
    const std::optional<RunningApplication> app = services_.desktop.processes().application(pid);
    return app ? app->bundleIdentifier : "unknown";
}

}  // namespace pivora

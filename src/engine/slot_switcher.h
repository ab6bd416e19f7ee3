// Switching: which registered window a slot shows next, and raising it without disturbing
// the other slots and, while the user works elsewhere, without taking the keyboard focus;
// each switch then goes to its verification. Worker thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/desktop.h"
#include "desktop/element.h"
#include "desktop/geometry.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "display/slot_key.h"
#include "engine/liveness_pass.h"
#include "engine/slot_entry.h"
#include "engine/slot_model.h"
#include "engine/switch_verifier.h"
#include "engine/worker_steps.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/uuid.h"
#include "worker/ax.h"
#include "worker/window_server.h"

namespace pivora {

class SlotSwitcher {
public:
    using PostToMain = SlotModel::PostToMain;

    // `postToMain` queues a block on the main thread.
    SlotSwitcher(SlotModel& model, LivenessPass& liveness, Desktop& desktop, const DisplayRegistry& displays, Log& log,
                 LogRedactor& redactor, const WorkerSteps& steps, PostToMain postToMain);
    SlotSwitcher(const SlotSwitcher&) = delete;
    SlotSwitcher& operator=(const SlotSwitcher&) = delete;

    // `frontPID` is the frontmost application, read as the switch starts. Each switch logs
    // its "SWITCH #" lines and ends in one "RESULT #" line, written at once for a skipped
    // switch, else by its verification.

    // Shows the next (`forward`) or previous available window of the slot, counting from
    // the one it shows now, the front one of its windows. Prunes first; a slot not in `frames` is
    // left alone. `raised` is posted to the main thread once: as soon as the target's raise
    // has been sent, or when the switch ends without one.
    void cycle(const SlotKey& slotKey, const SlotFrames& frames, std::optional<std::int32_t> frontPID, bool forward,
               std::function<void()> raised = {});

    // Shows the registered window with this id; a window of a hidden slot only gets a log
    // line, an unknown id nothing. Prunes first.
    void show(const Uuid& id, const SlotFrames& frames, std::optional<std::int32_t> frontPID);

private:
    using SlotGuard = SwitchVerifier::SlotGuard;
    using VerifyState = SwitchVerifier::VerifyState;
    using Verification = SwitchVerifier::Verification;
    using Probe = SwitchVerifier::Probe;

    // The user's focused window when a switch starts.
    struct WorkingWindow {
        std::int32_t pid = 0;
        Element element;
        std::optional<SlotKey> slotKey;  // the visible slot it counts in
        std::string positionMismatch;    // the log line when it lies off its slot, else empty
    };

    // One switch, from its opening to its verification. The caller gives the first part; the
    // steps of switchTo fill in the rest, in the order they run.
    struct Switch {
        // What the caller read as the switch began.
        SlotKey slotKey;
        std::size_t index = 0;  // the target's, in the slot
        const SlotFrames& frames;
        const std::vector<CGWin>& before;      // the slots' windows before the switch
        const std::vector<CGWin>& fullScreen;  // the full-screen windows left out of them
        std::optional<std::int32_t> frontPID;
        bool knownAvailable = false;       // the caller has just found the target available
        std::function<void()> postRaised;  // tells the main thread the raise was sent or none comes

        // begin: the switch's number, its target, and the other visible slots' guards.
        std::int64_t gen = 0;
        std::shared_ptr<SlotEntry> target = {};
        Rect slotFrame = {};
        std::vector<SlotGuard> guards = {};
        std::optional<CGWin> guardWin = {};  // the first guard's window
        Point otherCenter = {};              // the first guard's centre, else the slot's

        // readStart: what the raise steps decide from.
        SteadyTime start = {};
        std::shared_ptr<VerifyState> state = {};
        std::optional<WorkingWindow> work = {};
        bool keepFocus = false;  // the user works in another slot: the focus stays there

        bool announced = false;  // announce has run
    };
    using Steps = std::vector<std::string>;

    // The switch, step by step: begin; a target found unavailable is skipped; readStart;
    // the raise steps (showKeepingFocus or bringToFront), announcing the switch as soon as
    // the raise has been sent; then finish.
    void switchTo(Switch& run);
    void begin(Switch& run);
    // Tells the main thread, then writes the opening lines and the RESULT line of a skipped
    // switch.
    void skip(Switch& run, const std::string& reason);
    // The start time, whether the target's application was in front, and the working window,
    // which decides whether the focus stays where it is.
    void readStart(Switch& run);
    // Writes the switch's opening lines and tells the main thread: what only they need waits
    // until the target's raise has been sent. Runs once; later calls do nothing.
    void announce(Switch& run);
    // The "SWITCH #" line, the strategy, the guards and a full-screen window in front.
    void writeOpening(const Switch& run);
    // The shown index, the steps line, the guard diagnostic, then the verification and the
    // publish.
    void finish(Switch& run, const Steps& steps);
    // A guard sample with the given phase, for the raise steps; `windows` absent: read them now.
    void sample(const Switch& run, const std::string& phase, const std::vector<CGWin>* windows);

    bool isAvailable(const SlotEntry& entry) const;
    // The index of the registered window the slot shows: the front one of its windows.
    std::optional<std::size_t> visibleIndex(const SlotKey& slotKey, const Rect& frame,
                                            const std::vector<CGWin>& windows) const;
    // `fullScreen`: the full-screen windows on the screen.
    std::optional<WorkingWindow> workingWindow(std::optional<std::int32_t> frontPID, const SlotFrames& frames,
                                               const std::vector<CGWin>& fullScreen);
    // "<application> — <title>", for the log.
    std::string workingLabel(const WorkingWindow& work);
    // Logs when the guard's window matches no single accessibility window.
    void checkGuardMatch(const CGWin& window);
    // ACTIVE_SIDE: the target's application comes forward with the target only.
    Steps bringToFront(Switch& run);
    // INACTIVE_SIDE: the target is raised and the keyboard focus stays on the working window.
    Steps showKeepingFocus(Switch& run);
    // Puts the target back on its slot's frame when it is readably off it; whether it did.
    // It announces the switch before a move, whose lines follow the switch's.
    bool realignTarget(Switch& run);

    SlotModel& model_;
    LivenessPass& liveness_;
    Desktop& desktop_;
    Accessibility& accessibility_;
    const DisplayRegistry& displays_;
    Log& log_;
    AX ax_;
    PostToMain postToMain_;
    SwitchVerifier verifier_;
};

}  // namespace pivora

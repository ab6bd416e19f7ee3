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
#include "platform/ax.h"
#include "platform/window_server.h"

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

    // Takes a guard sample with the given phase, for the raise steps; `windows` absent:
    // read them now.
    using Sample = std::function<void(const std::string& phase, const std::vector<CGWin>* windows)>;
    using Steps = std::vector<std::string>;
    // Writes a switch's opening lines and tells the main thread: what only they need waits
    // until the target's raise has been sent. Runs once; later calls do nothing.
    using Announce = std::function<void()>;

    // `before`: the slots' windows before the switch, `fullScreen` the full-screen windows
    // left out of them; `knownAvailable`: the caller has just found the target available.
    void switchTo(const SlotKey& slotKey, std::size_t index, const SlotFrames& frames, const std::vector<CGWin>& before,
                  const std::vector<CGWin>& fullScreen, std::optional<std::int32_t> frontPID, bool knownAvailable,
                  const std::function<void()>& postRaised);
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
    Steps bringToFront(SlotEntry& target, const Rect& slotFrame, VerifyState& state,
                       const std::optional<CGWin>& guardWin, Point otherCenter, const Sample& sample,
                       const Announce& announce);
    // INACTIVE_SIDE: the target is raised and the keyboard focus stays on `work`.
    Steps showKeepingFocus(SlotEntry& target, const Rect& slotFrame, const WorkingWindow& work, VerifyState& state,
                           const Sample& sample, const Announce& announce);
    // Puts the target back on its slot's frame when it is readably off it; whether it did.
    // It announces the switch before a move, whose lines follow the switch's.
    bool realignTarget(SlotEntry& target, const Rect& slotFrame, const Announce& announce);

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

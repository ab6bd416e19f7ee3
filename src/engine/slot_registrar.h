// Registering windows into slots: a registration's membership, its placement on the slot's
// frame with one timed recheck, its identity proof and its original place; moving a
// registration to another visible slot; and realigning every window when the layout or
// the window manager changed. Worker thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/desktop.h"
#include "desktop/element.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "display/slot_key.h"
#include "engine/liveness_pass.h"
#include "engine/slot_entry.h"
#include "engine/slot_model.h"
#include "engine/worker_steps.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/registration_matcher.h"
#include "persistence/uuid.h"
#include "persistence/window_proof.h"
#include "worker/ax.h"

namespace pivora {

class SlotRegistrar {
public:
    SlotRegistrar(SlotModel& model, LivenessPass& liveness, Desktop& desktop, const DisplayRegistry& displays, Log& log,
                  LogRedactor& redactor, const WorkerSteps& steps);
    SlotRegistrar(const SlotRegistrar&) = delete;
    SlotRegistrar& operator=(const SlotRegistrar&) = delete;

    // Where in its slot a registered-again window belongs, given its proof, the slot and the
    // window numbers of the slot's other windows in order. Called synchronously on the worker.
    std::function<std::optional<std::size_t>(const WindowProof& proof, const SlotKey& slot,
                                             const std::vector<std::optional<std::uint32_t>>& others)>
        originalPlace;

    // Registers the window into `to`, a slot present in `frames`, and places it on the
    // slot's frame: it becomes the slot's last and shown window, with a new id. Then the
    // identity: the proof in `proven` (RegistrationMatcher::prove's answer), else the one an
    // earlier registration of the window had; two that disagree leave none. `source` names
    // the way in for the log ("hotkey", "settings move", ...). A refused window changes no
    // membership.
    void registerWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                        const SlotFrames& frames, const std::string& source,
                        const RegistrationMatcher::ProveResult& proven);

    // Registers the focused window, else the main window, of the process into `slotKey`,
    // proving its identity against the desktop as it is now.
    void registerFocusedWindow(std::int32_t pid, const std::string& appName, const SlotKey& slotKey,
                               const SlotFrames& frames);

    // Registers the window with this id again into `to`, a visible slot, placed on its
    // frame; its proof carries over. With `position`, the window then moves to that index
    // of the slot (it stays last for a position at or after the end). An id no longer
    // registered changes nothing.
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames);
    void move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position);

    // Logs the new layout (and the slots it hides that hold windows), then realignAll.
    void layoutChanged(const SlotFrames& frames);

    // The liveness pass, then every available window of every slot in `frames` back onto
    // its slot's frame. Windows of other slots stay where they are; nothing is raised.
    void realignAll(const SlotFrames& frames);

    // Another window manager has taken the windows over: they are the same windows, in new
    // frames and perhaps elsewhere. Logs it and realigns every slot.
    void windowManagerChanged();

private:
    // The membership and placement of a registration. A refused window changes nothing.
    void assignWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                      const SlotFrames& frames, const std::string& source);
    // Gives the entry the chosen proof and logs the verdict; false when it is left without one.
    bool attachProof(SlotEntry& entry, std::int32_t pid, const std::string& appName,
                     const std::optional<WindowProof>& oldProof, const RegistrationMatcher::ProveResult& proven);
    // Moves a window registered again back to its rank among its neighbours, as the
    // `originalPlace` hook tells it.
    void returnToOriginalPlace(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey, std::int32_t pid,
                               const std::string& appName);
    // The recheck of a registration's placement, with at most one realign.
    void verifyPlacement(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey, const Rect& target,
                         bool retried);
    void scheduleRecheck(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey, const Rect& target,
                         bool retried);

    SlotModel& model_;
    LivenessPass& liveness_;
    Desktop& desktop_;
    Accessibility& accessibility_;
    const DisplayRegistry& displays_;
    Log& log_;
    LogRedactor& redactor_;
    AX ax_;
    const WorkerSteps& steps_;
};

}  // namespace pivora

// The slot engine: which windows of other applications are registered to which slot,
// which of them each slot shows, and whether they still exist. Confined to the worker
// thread; the interface only ever sees the SlotSnapshot values it publishes.
//
// SlotManager owns the engine's parts, wires them together and to the workspace, and hands
// them out: a caller reaches the part that does the work, whose header holds its contract.
//   SlotModel      the slot lists, shown windows, change counter, publish, membership edits
//   LivenessPass   dropping, holding and renewing windows that went away
//   SlotRegistrar  registration, placement, moves between visible slots, realigning
//   RestoreBridge  what the registration store saves and brings back
//   SlotSwitcher   switching, with its SwitchVerifier
#pragma once

#include <memory>

#include "desktop/workspace.h"
#include "engine/engine_services.h"
#include "engine/liveness_pass.h"
#include "engine/restore_bridge.h"
#include "engine/slot_model.h"
#include "engine/slot_registrar.h"
#include "engine/slot_switcher.h"
#include "engine/window_watch.h"
#include "engine/worker_steps.h"

namespace pivora {

class SlotManager {
public:
    // Delayed steps and the desktop's reports run only while the manager lives, which they
    // learn from its shared_ptr. Empty tables, generation 0, the parts' default hooks.
    static std::shared_ptr<SlotManager> create(EngineServices services);
    SlotManager(const SlotManager&) = delete;
    SlotManager& operator=(const SlotManager&) = delete;

    // The parts, worker thread only, as the manager is. Their hooks are installed on the
    // worker, or before the first block that uses the manager is posted.
    SlotModel& model() { return model_; }
    LivenessPass& liveness() { return liveness_; }
    SlotRegistrar& registrar() { return registrar_; }
    RestoreBridge& restoreBridge() { return restoreBridge_; }
    SlotSwitcher& switcher() { return switcher_; }

private:
    explicit SlotManager(EngineServices services);

    WorkerSteps steps_;
    WindowWatch watch_;
    SlotModel model_;
    LivenessPass liveness_;
    SlotRegistrar registrar_;
    RestoreBridge restoreBridge_;
    SlotSwitcher switcher_;
    Workspace& workspace_;
};

}  // namespace pivora

// The slot manager: its parts wired together and to the workspace.
#include "engine/slot_manager.h"

namespace pivora {

std::shared_ptr<SlotManager> SlotManager::create(EngineServices services) {
    std::shared_ptr<SlotManager> manager(new SlotManager(std::move(services)));
    manager->steps_.bindTo(manager);
    // Exits are reported on a backend thread; the model lives on the worker, which outlives
    // the manager.
    const WorkerSteps::Post post = manager->steps_.poster();
    SlotManager* const self = manager.get();
    manager->workspace_.setTerminationHandler(
        [post, self](std::int32_t pid) { post([self, pid] { self->liveness_.appTerminated(pid); }); });
    manager->workspace_.setWindowManagerChangedHandler(
        [post, self] { post([self] { self->registrar_.windowManagerChanged(); }); });
    return manager;
}

SlotManager::SlotManager(EngineServices services)
    : steps_(services.worker),
      watch_(services.desktop.accessibility(), services.desktop.workspace(), services.log, steps_,
             [this](const Element& window) { liveness_.windowClosed(window); }),
      model_(services.displays, services.desktop.accessibility(), services.log, services.redactor, watch_,
             services.postToMain),
      liveness_(model_, watch_, services.desktop, services.displays, services.log, steps_),
      registrar_(model_, liveness_, services.desktop, services.displays, services.log, services.redactor, steps_),
      restoreBridge_(model_, services.desktop, services.displays, services.log, services.redactor),
      switcher_(model_, liveness_, services.desktop, services.displays, services.log, services.redactor, steps_,
                std::move(services.postToMain)),
      workspace_(services.desktop.workspace()) {}

}  // namespace pivora

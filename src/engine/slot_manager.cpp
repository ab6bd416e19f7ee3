// The slot manager: its parts wired together and to the workspace, and each call handed to
// the part it belongs to.
#include "engine/slot_manager.h"

namespace pivora {

std::shared_ptr<SlotManager> SlotManager::create(Services services) {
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

SlotManager::SlotManager(Services services)
    : steps_(services.worker),
      watch_(services.desktop.accessibility(), services.desktop.workspace(), services.log, steps_,
             [this](const Element& window) { liveness_.windowClosed(window); }),
      model_(services.displays, services.desktop.accessibility(), services.log, services.redactor, watch_,
             services.postToMain),
      liveness_(model_, watch_, services.desktop, services.displays, services.log, steps_),
      registrar_(model_, liveness_, services.desktop, services.displays, services.log, services.redactor, steps_),
      restore_(model_, services.desktop, services.displays, services.log, services.redactor),
      switcher_(model_, liveness_, services.desktop, services.displays, services.log, services.redactor, steps_,
                std::move(services.postToMain)),
      onSnapshot(model_.onSnapshot),
      revalidate(liveness_.revalidate),
      originalPlace(registrar_.originalPlace),
      processPresence(liveness_.processPresence),
      startTimeOf(liveness_.startTimeOf),
      elementsAlive(liveness_.elementsAlive),
      closedRecheckDelay(liveness_.closedRecheckDelay),
      processEnded(liveness_.processEnded),
      workspace_(services.desktop.workspace()) {}

void SlotManager::reorder(const SlotKey& slotKey, const std::set<std::size_t>& offsets, std::size_t destination) {
    model_.reorder(slotKey, offsets, destination);
}

std::vector<SlotManager::RegisteredProof> SlotManager::registeredProofs() const { return model_.registeredProofs(); }

std::vector<SlotManager::RegisteredWindow> SlotManager::registeredWindows() const { return model_.registeredWindows(); }

std::vector<SlotManager::UnregisterCandidate> SlotManager::registrationsForUnregister() const {
    return model_.registrationsForUnregister();
}

void SlotManager::remove(const Uuid& id) { model_.remove(id); }

void SlotManager::relocateToHidden(const Uuid& id, const SlotKey& to, std::optional<std::int64_t> position) {
    model_.relocateToHidden(id, to, position);
}

void SlotManager::unregisterAll(const std::string& display) { model_.unregisterAll(display); }

void SlotManager::clearAll() { model_.clearAll(); }

void SlotManager::prune(const std::string& trigger, const std::optional<Element>& destroyed) {
    liveness_.prune(trigger, destroyed);
}

void SlotManager::appTerminated(std::int32_t pid) { liveness_.appTerminated(pid); }

void SlotManager::registerWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                                 const SlotFrames& frames, const std::string& source,
                                 const RegistrationMatcher::ProveResult& proven) {
    registrar_.registerWindow(window, pid, appName, to, frames, source, proven);
}

void SlotManager::registerFocusedWindow(std::int32_t pid, const std::string& appName, const SlotKey& slotKey,
                                        const SlotFrames& frames) {
    registrar_.registerFocusedWindow(pid, appName, slotKey, frames);
}

void SlotManager::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames) { registrar_.move(id, to, frames); }

void SlotManager::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position) {
    registrar_.move(id, to, frames, position);
}

void SlotManager::layoutChanged(const SlotFrames& frames) { registrar_.layoutChanged(frames); }

void SlotManager::realignAll(const SlotFrames& frames) { registrar_.realignAll(frames); }

void SlotManager::windowManagerChanged() { registrar_.windowManagerChanged(); }

void SlotManager::cycle(const SlotKey& slotKey, const SlotFrames& frames, std::optional<std::int32_t> frontPID,
                        bool forward, std::function<void()> raised) {
    switcher_.cycle(slotKey, frames, frontPID, forward, std::move(raised));
}

void SlotManager::show(const Uuid& id, const SlotFrames& frames, std::optional<std::int32_t> frontPID) {
    switcher_.show(id, frames, frontPID);
}

std::vector<LiveSlot> SlotManager::liveSlots() const { return restore_.liveSlots(); }

std::vector<std::pair<Uuid, SavedWindow>> SlotManager::restoreRegistrations(const RestorePlan& plan) {
    return restore_.restoreRegistrations(plan);
}

std::vector<std::pair<Uuid, SavedWindow>> SlotManager::returnRegistrations(const RestorePlan& plan,
                                                                           const RestoreBridge::PlaceOf& placeOf) {
    return restore_.returnRegistrations(plan, placeOf);
}

std::vector<bool> SlotManager::addConfirmedRegistrations(const std::vector<ConfirmedCandidate>& candidates) {
    return restore_.addConfirmedRegistrations(candidates);
}

void SlotManager::attachProofs(const std::unordered_map<Uuid, WindowProof>& proofs) { restore_.attachProofs(proofs); }

void SlotManager::setPersistWarnings(const std::unordered_map<Uuid, std::string>& warnings) {
    restore_.setPersistWarnings(warnings);
}

void SlotManager::setUnrestored(const std::vector<RegistrationStore::UnrestoredCount>& counts) {
    restore_.setUnrestored(counts);
}

void SlotManager::settleUnknownCurrent() { restore_.settleUnknownCurrent(); }

}  // namespace pivora

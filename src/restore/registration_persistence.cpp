// The persistence's making and the saving of the registrations: the debounced save, the
// identity capture, the user's unregistering and the power-off pause.
#include <algorithm>
#include <future>
#include <string>
#include <unordered_map>

#include "engine/decorative_panels.h"
#include "persistence/recently_gone.h"
#include "restore/registration_persistence.h"
#include "worker/weakly.h"

namespace pivora {

std::shared_ptr<RegistrationPersistence> RegistrationPersistence::create(Services services,
                                                                         std::shared_ptr<SlotManager> manager) {
    std::shared_ptr<RegistrationPersistence> persistence(
        new RegistrationPersistence(std::move(services), std::move(manager)));
    persistence->followWindowClasses();
    return persistence;
}

void RegistrationPersistence::followWindowClasses() {
    // The saved record holds the class of its window: a registered window whose class
    // changed is saved again, as after any other change, so that the next start finds it.
    AXThread& worker = services_.worker;  // outlives us; the object itself is locked on the worker only
    services_.desktop.accessibility().setWindowClassChangedHandler(
        [weak = weak_from_this(), &worker](const Element& window) {
            worker.async([weak, window] {
                const auto self = weak.lock();
                if (!self) return;
                const auto registered = self->manager_->model().registeredWindows();
                const bool holds = std::any_of(registered.begin(), registered.end(),
                                               [&window](const auto& each) { return each.element == window; });
                if (holds)
                    self->services_.postToMain([weak] {
                        if (const auto self = weak.lock()) self->scheduleSave();
                    });
            });
        });
}

RegistrationPersistence::RegistrationPersistence(Services services, std::shared_ptr<SlotManager> manager)
    : services_(std::move(services)),
      manager_(std::move(manager)),
      scanner_(services_.desktop.accessibility(), services_.desktop.windowList(), services_.desktop.processes(),
               services_.redactor, &DecorativePanels::stored),
      store_(services_.defaults, services_.log, services_.desktop.clock(), services_.restoring),
      candidates_(services_.defaults, services_.log, services_.desktop.clock()) {}

void RegistrationPersistence::scheduleSave() {
    const std::int64_t generation = ++saveGeneration_;
    // Trailing: a burst of snapshots gives one save, a second after the last of them.
    services_.desktop.scheduler().schedule(seconds(saveDelaySeconds), [weak = weak_from_this(), generation] {
        const auto self = weak.lock();
        if (!self) return;
        self->services_.postToMain([weak, generation] {
            const auto self = weak.lock();
            if (!self || self->saveGeneration_ != generation) return;
            self->services_.worker.async(weakly(weak, &RegistrationPersistence::saveRegistrations));
        });
    });
}

void RegistrationPersistence::captureIdentities() {
    services_.worker.async([self = shared_from_this()] {
        const std::unordered_map<Uuid, WindowProof> proofs = self->store_.capture(
            self->manager_->restoreBridge().liveSlots(), [&self] { return self->liveEnvironment(); });
        self->manager_->restoreBridge().attachProofs(proofs);
    });
}

void RegistrationPersistence::saveBeforeQuit(Duration bound) {
    ++saveGeneration_;  // the debounced save still waiting has nothing left to do
    auto saved = std::make_shared<std::promise<void>>();
    std::future<void> done = saved->get_future();
    // Behind whatever the worker has queued: the changes still on their way are in it. A
    // worker already stopped drops the block, which breaks the promise and ends the wait.
    services_.worker.async([self = shared_from_this(), saved] {
        self->saveLast();
        saved->set_value();
    });
    if (done.wait_for(bound) != std::future_status::ready)
        services_.log.write("QUIT: the last save did not finish in time — the file keeps the save before it");
}

void RegistrationPersistence::unregisterByUser(Chooser ids, Removal remove) {
    services_.worker.async([weak = weak_from_this(), ids = std::move(ids), remove = std::move(remove)] {
        const auto self = weak.lock();
        if (!self) return;
        // Chosen before the removal: the save after it no longer sees them.
        self->store_.removedByUser(ids(self->manager_->restoreBridge().liveSlots()));
        remove(*self->manager_);
        self->saveRegistrations();
    });
}

void RegistrationPersistence::powerOffRequested(std::function<void()> done) {
    services_.worker.async([weak = weak_from_this(), done = std::move(done)] {
        if (const auto self = weak.lock()) {
            self->store_.freezeForPowerOff();
            self->services_.worker.after(afterPowerOffSeconds,
                                         weakly(self->weak_from_this(), &RegistrationPersistence::saveRegistrations));
        }
        done();
    });
}

void RegistrationPersistence::saveRegistrations() {
    // One decision: the desktop catches up once for the whole save, not at every window's read.
    const Decision decision = services_.desktop.beginDecision();
    save(manager_->restoreBridge().liveSlots(), liveEnvironment());
}

void RegistrationPersistence::saveLast() {
    const Decision decision = services_.desktop.beginDecision();
    const std::vector<LiveSlot> live = manager_->restoreBridge().liveSlots();
    const RestoreEnvironment env = liveEnvironment();
    if (!env.cgListUnavailable) {
        save(live, env);
        return;
    }
    // The window server is gone (a logout): what was proven while it ran is in memory.
    if (store_.saveRemembered(live, env))
        services_.log.write("SAVE: window list unavailable — registrations saved as last proven");
    if (services_.restoring) candidates_.keepOwnCopy();
}

void RegistrationPersistence::save(const std::vector<LiveSlot>& live, const RestoreEnvironment& env) {
    const std::optional<RegistrationStore::Warnings> warnings = store_.save(live, env);
    if (warnings) {
        std::unordered_map<Uuid, std::string> messages;
        for (const auto& [id, notSaved] : *warnings) messages.emplace(id, notSaved.message);
        manager_->restoreBridge().setPersistWarnings(messages);
    }
    manager_->restoreBridge().setUnrestored(store_.unrestoredCounts());
    if (pendingWatch_ && !env.cgListUnavailable) pendingWatch_->watchOnly(store_.pendingWindows(env));
    if (store_.unwritten() && !writeRetrying_) {
        writeRetrying_ = true;
        services_.worker.after(writeRetrySeconds, weakly(weak_from_this(), &RegistrationPersistence::retryWrite));
    }
    // The save has taken what the file holds now: an older copy put there meanwhile brought
    // its own candidates along.
    if (services_.restoring) candidates_.keepOwnCopy();
    // Saved windows that were waiting to come back and are gone now: offered as those found
    // gone at launch are.
    if (const std::vector<SkeletonDraft> lost = store_.takeLost(); !lost.empty() && services_.restoring)
        candidates_.offer(lost, services_.desktop.clock().secondsSince1970());
    // Each save that keeps gone windows asks for the one that will drop them.
    const std::optional<SavedRegistrations>& saved = store_.lastSaved();
    if (saved && RecentlyGone::count(*saved) >= 1)
        services_.worker.after(goneFollowUpSeconds,
                               weakly(weak_from_this(), &RegistrationPersistence::saveRegistrations));
}

void RegistrationPersistence::retryWrite() {
    store_.writeAgain();
    writeRetrying_ = store_.unwritten();
    if (writeRetrying_)
        services_.worker.after(writeRetrySeconds, weakly(weak_from_this(), &RegistrationPersistence::retryWrite));
}

RestoreEnvironment RegistrationPersistence::liveEnvironment() {
    Desktop& desktop = services_.desktop;
    return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(),
                                    services_.displays, services_.redactor);
}

}  // namespace pivora

// The launch restore, the revalidation of stale registrations and the launch's diagnostics:
// the identifiers of the saved processes and one scan of the open windows.
#include <algorithm>
#include <set>
#include <string>

#include "persistence/process_presence.h"
#include "persistence/saved_registrations_json.h"
#include "restore/registration_persistence.h"
#include "worker/weakly.h"

namespace pivora {

void RegistrationPersistence::restoreAtLaunch() {
    services_.worker.async(weakly(weak_from_this(), &RegistrationPersistence::launchRestore));
}

void RegistrationPersistence::accessGranted() {
    services_.worker.async(weakly(weak_from_this(), &RegistrationPersistence::restoreOnceAManagerRuns));
}

void RegistrationPersistence::launchRestore() {
    // The hooks hold the object weakly: they outlive nothing it owns.
    manager_->liveness().revalidate = [weak = weak_from_this()](const Uuid& id) {
        const auto self = weak.lock();
        return self ? self->revalidate(id) : RevalidationVerdict::hold("identity not known");
    };
    manager_->registrar().originalPlace = [weak = weak_from_this()](
                                              const WindowProof& proof, const SlotKey& slot,
                                              const std::vector<std::optional<std::uint32_t>>& others) {
        const auto self = weak.lock();
        return self ? self->store_.originalPlace(proof, slot.display, slot.slot.rawValue, others) : std::nullopt;
    };

    // A saved window kept for its running process becomes a candidate once that process
    // ends: a save then finds it gone.
    manager_->liveness().processEnded = [weak = weak_from_this()](std::int32_t pid) {
        const auto self = weak.lock();
        if (!self) return;
        const std::vector<std::int32_t> pending = self->store_.pendingProcesses();
        if (std::find(pending.begin(), pending.end(), pid) != pending.end()) self->saveRegistrations();
    };

    // A window kept for later that closes while its program runs: a save finds it gone.
    pendingWatch_.emplace(services_.desktop.accessibility(), [weak = weak_from_this(), &worker = services_.worker] {
        worker.async(weakly(weak, &RegistrationPersistence::saveRegistrations));
    });

    launchRestoreWaiting_ = true;
    restoreOnceAManagerRuns();
    if (launchRestoreWaiting_)
        services_.log.write("RESTORE: waiting for a window manager — the saved registrations are kept as they are");
}

// Without a window manager (the first seconds of a login) no window can be proven, and
// every window would look lost: the restore waits for one, and no save runs meanwhile.
void RegistrationPersistence::restoreOnceAManagerRuns() {
    if (!launchRestoreWaiting_) return;
    const RestoreEnvironment env = stackFrontEnvironment(true);
    if (!env.isTrusted || env.cgListUnavailable) return;
    launchRestoreWaiting_ = false;
    const std::vector<SkeletonDraft> drafts = store_.restore(
        env, !services_.restoring,
        [this](const RestorePlan& plan) { return manager_->restoreBridge().restoreRegistrations(plan); });
    logIdentifierDiagnostics();
    saveRegistrations();
    if (services_.restoring) candidates_.offer(drafts, services_.desktop.clock().secondsSince1970());
    // The windows kept for later only ever leave the pending ones, so their processes are all
    // known now; the end of one is what may make its windows candidates (processEnded).
    for (const std::int32_t pid : store_.pendingProcesses()) services_.desktop.workspace().watchTermination(pid);
    logLaunchDiagnostics();
}

void RegistrationPersistence::displaysChanged() {
    services_.worker.async(weakly(weak_from_this(), &RegistrationPersistence::restoreReturnedDisplays));
}

void RegistrationPersistence::restoreReturnedDisplays() {
    // Nothing to read from the desktop when no saved window waits for a display.
    if (launchRestoreWaiting_ || !store_.awaitsDisplay()) return;
    const RestoreEnvironment env = stackFrontEnvironment(true);
    const auto placeOf = [this](const SavedWindow& saved, const SlotKey& key,
                                const std::vector<std::optional<std::uint32_t>>& numbers) {
        const WindowProof proof{saved.windowID, saved.pid, std::nullopt, "saved order"};
        return store_.originalPlace(proof, key.display, key.slot.rawValue, numbers);
    };
    const bool tried = store_.restoreReturned(
        env, [&](const RestorePlan& plan) { return manager_->restoreBridge().returnRegistrations(plan, placeOf); });
    if (tried) saveRegistrations();
}

void RegistrationPersistence::logLaunchDiagnostics() {
    std::vector<std::string> diagnostics;
    scanner_.scan(manager_->model().registeredWindows(), {}, diagnostics);
    for (const std::string& line : diagnostics) services_.log.write("LAUNCH " + line);
}

RevalidationVerdict RegistrationPersistence::revalidate(const Uuid& id) {
    const std::optional<SavedWindow> record = store_.identity(id);
    if (!record) return RevalidationVerdict::hold("identity not known");
    const RestoreEnvironment env = stackFrontEnvironment(false);
    if (env.cgListUnavailable) return RevalidationVerdict::hold("window list unavailable");

    const RegistrationMatcher::Verdict verdict = RegistrationMatcher::identify(*record, env);
    switch (verdict.kind) {
        case RegistrationMatcher::Verdict::Kind::identified:
            return RevalidationVerdict::renewed(verdict.element, "CG#" + std::to_string(record->windowID));
        case RegistrationMatcher::Verdict::Kind::keep: return RevalidationVerdict::hold(verdict.reason);
        case RegistrationMatcher::Verdict::Kind::gone: break;
    }
    // A window that is not standard now may become one again: held, not dropped.
    if (verdict.reason == "not a standard window") return RevalidationVerdict::hold(verdict.reason);
    if (verdict.reason != "app not running") return RevalidationVerdict::gone(verdict.reason);
    // A pid below 1 names no single process: the probe does not say it exists.
    if (ProcessPresence::probe(services_.desktop.processes(), record->pid) == ProcessPresence::exists())
        return RevalidationVerdict::hold("process exists but AppKit does not list it");
    return RevalidationVerdict::gone(verdict.reason);
}

std::vector<std::int32_t> RegistrationPersistence::savedRegistrationPIDs() const {
    const std::optional<std::string> text = services_.defaults.getString(RegistrationStore::key);
    if (!text) return {};
    const std::optional<SavedRegistrations> saved = decodeSavedRegistrations(*text);
    if (!saved) return {};
    std::set<std::int32_t> pids;
    for (const SavedSlot& slot : saved->slots)
        for (const SavedWindow& window : slot.windows) pids.insert(window.pid);
    return {pids.begin(), pids.end()};
}

void RegistrationPersistence::logIdentifierDiagnostics() {
    for (const std::int32_t pid : savedRegistrationPIDs()) {
        const OpenWindowScanner::IdentifierCounts counts = scanner_.identifierCounts(pid);
        services_.log.write("DIAG AX IDENTIFIER: pid=" + std::to_string(pid) +
                            " windows=" + std::to_string(counts.windows) +
                            " present=" + std::to_string(counts.present) + " absent=" + std::to_string(counts.absent) +
                            " duplicated=" + std::to_string(counts.duplicated));
    }
}

RestoreEnvironment RegistrationPersistence::stackFrontEnvironment(bool logDecisions) {
    Desktop& desktop = services_.desktop;
    return RestoreEnvironment::liveWithStackFront(
        desktop.accessibility(), desktop.windowList(), desktop.processes(), services_.displays, services_.redactor,
        [&scanner = scanner_](std::int32_t pid, const Rect& frame) { return scanner.stackFrontFacts(pid, frame); },
        logDecisions ? &services_.log : nullptr);
}

}  // namespace pivora

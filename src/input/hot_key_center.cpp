// Registering the shortcuts and receiving their presses.
#include "input/hot_key_center.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "log/log.h"

namespace pivora {
namespace {

// The switch has no default; notAvailable breaks out to the final return, which also catches a
// value outside the enumerators.
std::string_view outcome(HotKeyResult result) {
    switch (result) {
        case HotKeyResult::registered: return "REGISTERED";
        case HotKeyResult::heldByAnotherClient: return "FAILED (held by another client)";
        case HotKeyResult::sameAsAnother: return "FAILED (same keys as another shortcut)";
        case HotKeyResult::keyNotInTable: return "FAILED (key not in table)";
        case HotKeyResult::notAvailable: break;
    }
    return "FAILED (not available)";
}

// "18 (0x12)"
std::string decimalAndHex(std::uint32_t value) {
    // The longest text is "4294967295 (0xFFFFFFFF)", 23 characters and the terminator, so 32 bytes
    // hold every 32-bit value.
    char text[32];
    std::snprintf(text, sizeof text, "%u (0x%X)", static_cast<unsigned>(value), static_cast<unsigned>(value));
    return text;
}

std::string registrationLine(HotKeyAction action, std::string_view what) {
    return "HOTKEY REGISTRATION: " + std::string(action.logName()) + " " + std::string(what);
}

std::string attemptLine(const HotKeyCenter::Attempt& attempt) {
    return registrationLine(attempt.action,
                            std::string(outcome(attempt.result)) + " keyCode=" + decimalAndHex(attempt.spec.keyCode) +
                                " modifiers=" + decimalAndHex(attempt.spec.modifiers) + " | " + attempt.spec.display);
}

}  // namespace

HotKeyCenter::HotKeyCenter(HotKeys& hotKeys, Log& log, PostToMain postToMain)
    : hotKeys_(hotKeys), log_(log), postToMain_(std::move(postToMain)) {
    // Both handlers given to the desktop capture a raw `this`. This one is set before the first
    // shortcut can be registered; the one for presses waits for installHandlerIfNeeded().
    hotKeys_.setLostHandler([this](std::uint32_t id, HotKeyResult why) { lost(id, why); });
}

HotKeyCenter::~HotKeyCenter() {
    // Done in the destructor's body, while handlers_ and its mutex still exist for a call that
    // comes in until then.
    hotKeys_.setPressedHandler(nullptr);
    hotKeys_.setLostHandler(nullptr);
}

std::vector<HotKeyCenter::Attempt> HotKeyCenter::registerAll(const HotKeyTable& table, const SlotExists& slotExists,
                                                             const Perform& perform) {
    unregisterAll();
    std::vector<Attempt> attempts;
    for (const HotKeyAction action : HotKeyAction::allCases()) {
        const auto found = table.find(action);
        if (found == table.end()) {
            log_.write(registrationLine(action, "UNASSIGNED"));
            continue;
        }
        const HotKeySpec& spec = found->second;
        // An action without a slot passes this test untouched. Slot raw values start at zero while
        // the log counts from one: raw value 0 is logged as slot 1.
        if (const std::optional<SlotID> slot = action.slot(); slot && !action.isRegister() && !slotExists(*slot)) {
            log_.write(registrationLine(
                action, "INACTIVE (slot " + std::to_string(slot->rawValue + 1) + " not in layout) | " + spec.display));
            continue;
        }
        // Installed before the registration, so that a press has a receiver from the start. A pass
        // in which every action is skipped never gets here.
        installHandlerIfNeeded();
        // The action's raw value is the id given to the desktop; received() and forget() use it to
        // find the action and its row again.
        const auto id = static_cast<std::uint32_t>(action.rawValue());
        const HotKeyResult result = hotKeys_.registerHotKey(spec.keyCode, spec.modifiers, id);
        if (result == HotKeyResult::registered) {
            // The handler keeps its own copies of `perform` and the action, since it runs after
            // this call has returned. A press that arrives before the handler is stored finds none
            // and is only logged.
            std::lock_guard lock(handlersMutex_);
            (*handlers_)[id] = [perform, action] { perform(action); };
        }
        attempts.push_back({action, spec, result});
        log_.write(attemptLine(attempts.back()));
    }
    // The rows are in place before the callback runs, so it can read them through status().
    // Clearing them at the start of the pass notified nobody: one pass gives one notification.
    status_ = attempts;
    if (onStatusChanged) onStatusChanged();
    return attempts;
}

void HotKeyCenter::unregisterAll() {
    suspend();
    status_.clear();
}

void HotKeyCenter::suspend() {
    // The desktop lets go first, then the handlers are cleared. A press already on its way either
    // finishes under the lock before the clear or finds an empty map. The mutex is not recursive,
    // so a handler that called back into here would deadlock.
    hotKeys_.unregisterAll();
    std::lock_guard lock(handlersMutex_);
    handlers_->clear();
}

// Installed once; a failure is tried again at the next registration.
void HotKeyCenter::installHandlerIfNeeded() {
    if (installed_) return;
    installed_ = hotKeys_.setPressedHandler([this](std::uint32_t id) { received(id); });
    log_.write(installed_ ? "HOTKEY EVENT HANDLER: INSTALLED" : "HOTKEY EVENT HANDLER: FAILED");
}

void HotKeyCenter::received(std::uint32_t id) {
    // An id above the largest int would turn negative in the cast, 4294967295 into -1 for example,
    // so it is dropped before the conversion.
    const std::optional<HotKeyAction> action =
        id <= std::uint32_t(std::numeric_limits<int>::max()) ? HotKeyAction::fromRawValue(int(id)) : std::nullopt;
    if (!action) return;
    log_.write("HOTKEY RECEIVED: " + std::string(action->logName()));
    // Run under the lock, so that no handler runs once the shortcuts are unregistered.
    std::lock_guard lock(handlersMutex_);
    const auto found = handlers_->find(id);
    if (found != handlers_->end()) found->second();
}

// status_ belongs to the main thread and the loss is reported on the desktop's thread, so the work
// is posted rather than done here.
void HotKeyCenter::lost(std::uint32_t id, HotKeyResult why) {
    // The handlers die with the centre: while they are there, so is the centre.
    postToMain_([this, handlers = std::weak_ptr<Handlers>(handlers_), id, why] {
        if (!handlers.expired()) forget(id, why);
    });
}

void HotKeyCenter::forget(std::uint32_t id, HotKeyResult why) {
    // No handler, or held again: a pass since the loss has logged the shortcut's outcome.
    if (hotKeys_.isRegistered(id)) return;
    {
        std::lock_guard lock(handlersMutex_);
        // Nothing to erase means that the shortcuts were suspended or replaced in the meantime;
        // the rows then stay as they are. The lock ends with this block, so onStatusChanged may
        // start a new registration pass, which takes the same mutex.
        if (handlers_->erase(id) == 0) return;
    }
    for (Attempt& attempt : status_) {
        if (std::uint32_t(attempt.action.rawValue()) != id) continue;
        // Only the result changes: the row keeps its action and recorded keys, which the log line
        // repeats with the new outcome.
        attempt.result = why;
        log_.write(attemptLine(attempt));
    }
    if (onStatusChanged) onStatusChanged();
}

}  // namespace pivora

// Registering a window into a slot: its membership, its placement on the slot's frame and
// the timed recheck of it, its identity proof, moving a registration to another visible
// slot, and realigning every window after the layout changed.
#include "engine/slot_registrar.h"

#include <algorithm>

#include "engine/frame_fit.h"
#include "engine/frame_placement.h"
#include "engine/layout_line.h"
#include "persistence/restore_environment.h"
#include "worker/rect.h"

namespace pivora {

namespace {

// After a registration, and once more after its one realign: long enough for the window
// manager to have applied the frame, short enough to correct it before the user looks.
constexpr double recheckDelay = 0.08;
// A hung application must not stall the worker on a register shortcut.
constexpr double applicationTimeout = 0.5;

std::string cg(std::uint32_t number) { return "CG#" + std::to_string(number); }

}  // namespace

SlotRegistrar::SlotRegistrar(SlotModel& model, LivenessPass& liveness, Desktop& desktop,
                             const DisplayRegistry& displays, Log& log, LogRedactor& redactor, const WorkerSteps& steps)
    : model_(model),
      liveness_(liveness),
      desktop_(desktop),
      accessibility_(desktop.accessibility()),
      displays_(displays),
      log_(log),
      redactor_(redactor),
      ax_(desktop.accessibility(), redactor),
      steps_(steps) {}

void SlotRegistrar::registerWindow(const Element& window, std::int32_t pid, const std::string& appName,
                                   const SlotKey& to, const SlotFrames& frames, const std::string& source,
                                   const RegistrationMatcher::ProveResult& proven) {
    const Decision decision = desktop_.beginDecision();
    std::optional<WindowProof> oldProof;
    if (const auto before = model_.find(window)) oldProof = model_.entryAt(*before)->proof;

    assignWindow(window, pid, appName, to, frames, source);
    // The new entry, or the one a refused window already had.
    const auto position = model_.find(window);
    if (!position) return;
    const std::shared_ptr<SlotEntry> entry = model_.entryAt(*position);

    if (!attachProof(*entry, pid, appName, oldProof, proven)) return;
    returnToOriginalPlace(entry, to, pid, appName);
}

bool SlotRegistrar::attachProof(SlotEntry& entry, std::int32_t pid, const std::string& appName,
                                const std::optional<WindowProof>& oldProof,
                                const RegistrationMatcher::ProveResult& proven) {
    const std::string identity = "IDENTITY: " + appName + " pid=" + std::to_string(pid);
    const auto notProven = [&] {
        entry.proof.reset();
        log_.write(identity + " not proven at registration — " + proven.reason);
        return false;
    };
    if (proven.proof && oldProof && oldProof->windowID != proven.proof->windowID) {
        log_.write(identity + " proofs disagree (" + cg(oldProof->windowID) + " / " + cg(proven.proof->windowID) +
                   ") — none kept");
        return notProven();
    }
    const std::optional<WindowProof>& chosen = proven.proof ? proven.proof : oldProof;
    if (!chosen || chosen->pid != entry.pid) return notProven();

    entry.proof = chosen;
    if (proven.proof) {
        log_.write(identity + " " + cg(chosen->windowID) + " proven (" + chosen->method + ")");
    } else {
        log_.write(identity + " " + cg(chosen->windowID) + " kept (" + proven.reason + ")");
    }
    return true;
}

void SlotRegistrar::returnToOriginalPlace(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey,
                                          std::int32_t pid, const std::string& appName) {
    if (!originalPlace || !entry->proof) return;
    const SlotModel::EntryList& list = model_.entries(slotKey);
    const auto at = std::find(list.begin(), list.end(), entry);
    if (at == list.end()) return;
    const auto own = static_cast<std::size_t>(at - list.begin());

    std::vector<std::optional<std::uint32_t>> others;
    for (const auto& other : list) {
        if (other == entry) continue;
        others.push_back(other->proof ? std::optional(other->proof->windowID) : std::nullopt);
    }
    const std::optional<std::size_t> place = originalPlace(*entry->proof, slotKey, others);
    if (!place || *place >= own) return;
    log_.write("RESTORE: " + appName + " pid=" + std::to_string(pid) + " " + cg(entry->proof->windowID) +
               " registered again — back to its original place [" + std::to_string(*place + 1) + "]");
    model_.reorder(slotKey, {own}, *place);
}

void SlotRegistrar::assignWindow(const Element& window, std::int32_t pid, const std::string& appName, const SlotKey& to,
                                 const SlotFrames& frames, const std::string& source) {
    model_.advanceGeneration();
    const std::string slot = displays_.name(to);
    if (const auto reason = ax_.rejectReason(window)) {
        log_.write("REGISTER " + slot + ": rejected " + appName + " window — " + *reason);
        return;
    }
    // Callers pass a visible slot; frames read before a display went away may lack it, and
    // its zero rectangle would shrink the window to nothing.
    if (!frames.has(to)) {
        log_.write("REGISTER " + slot + ": rejected " + appName + " window — slot not visible");
        return;
    }

    for (const SlotKey& key : model_.allKeys()) {
        for (std::size_t i = model_.entries(key).size(); i-- > 0;) {
            if (model_.entries(key)[i]->element != window) continue;
            model_.removeEntry(key, i);
            log_.write("REGISTER: window was in " + displays_.name(key) + " slot [" + std::to_string(i + 1) +
                       "], removed before assigning to " + slot);
        }
    }

    const auto entry =
        std::make_shared<SlotEntry>(window, pid, appName, ax_.string(window, Attribute::title).value_or(""));
    const Rect target = frames[to];
    applyFrame(accessibility_, ax_, log_, *entry, target);
    model_.append(to, entry);
    const auto count = model_.entries(to).size();
    model_.setCurrent(to, static_cast<std::int64_t>(count) - 1);
    // The slot shows the new window now, and this registration's snapshot says so.
    model_.setCurrentKnown(to);

    // Failures here leave the window where the placement put it; nothing to undo.
    accessibility_.setAttribute(window, Attribute::main, true);
    accessibility_.performAction(window, Action::raise);

    std::string line = "REGISTER " + slot + " [" + std::to_string(count) + "] via " + source + ": " + entry->label();
    if (entry->warning) line += "  ⚠ " + *entry->warning;
    log_.write(line);
    model_.publish();
    scheduleRecheck(entry, to, target, false);
}

void SlotRegistrar::scheduleRecheck(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey, const Rect& target,
                                    bool retried) {
    steps_.after(recheckDelay,
                 [this, entry, slotKey, target, retried] { verifyPlacement(entry, slotKey, target, retried); });
}

void SlotRegistrar::verifyPlacement(const std::shared_ptr<SlotEntry>& entry, const SlotKey& slotKey, const Rect& target,
                                    bool retried) {
    // Unregistered or moved meanwhile: its placement is no longer this slot's business.
    const SlotModel::EntryList& list = model_.entries(slotKey);
    if (std::find(list.begin(), list.end(), entry) == list.end()) return;
    // Hidden by its application meanwhile: no window manager places it, and its warning
    // waits for the next placement, as in a realignment.
    if (accessibility_.isHiddenByItsApplication(entry->element)) return;

    const std::string head = "PLACEMENT " + entry->label() + ": ";
    const std::optional<Rect> actual = ax_.frame(entry->element);
    if (!actual) {
        log_.write(head + "frame unreadable at recheck");
        return;
    }
    if (fitsSlot(*actual, target, sizeStep(accessibility_, entry->element))) {
        log_.write(head + (retried ? "OK after one realign " : "OK ") + shortText(*actual));
        return;
    }
    const std::string frames = "actual " + shortText(*actual) + " target " + shortText(target);
    if (retried) {
        log_.write(head + "STILL OFF after one realign — " + frames + " (no further retry)");
        return;
    }
    log_.write(head + "OFF at +80ms — " + frames + " → realign once");
    applyFrame(accessibility_, ax_, log_, *entry, target);
    model_.publish();
    scheduleRecheck(entry, slotKey, target, true);
}

void SlotRegistrar::registerFocusedWindow(std::int32_t pid, const std::string& appName, const SlotKey& slotKey,
                                          const SlotFrames& frames) {
    const Decision decision = desktop_.beginDecision();
    const Element application = Element::application(pid);
    accessibility_.setMessagingTimeout(application, applicationTimeout);
    std::optional<Element> window = ax_.element(application, Attribute::focusedWindow);
    if (!window) window = ax_.element(application, Attribute::mainWindow);
    if (!window) {
        log_.write("REGISTER " + displays_.name(slotKey) + ": " + appName +
                   " has no focused window (or Accessibility denied)");
        return;
    }

    const RestoreEnvironment facts =
        RestoreEnvironment::live(accessibility_, desktop_.windowList(), desktop_.processes(), displays_, redactor_);
    std::vector<RegistrationMatcher::Registered> registered;
    for (const SlotModel::RegisteredProof& claimed : model_.registeredProofs())
        registered.push_back({claimed.element, claimed.proof});
    const RegistrationMatcher::ProveResult proven =
        RegistrationMatcher::prove(*window, pid, std::nullopt, false, registered, facts);
    registerWindow(*window, pid, appName, slotKey, frames, "hotkey", proven);
}

void SlotRegistrar::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames) {
    const auto position = model_.find(id);
    if (!position) return;
    const std::shared_ptr<SlotEntry> entry = model_.entryAt(*position);
    registerWindow(entry->element, entry->pid, entry->appName, to, frames, "settings move",
                   {std::nullopt, "moved between slots"});
}

void SlotRegistrar::move(const Uuid& id, const SlotKey& to, const SlotFrames& frames, std::int64_t position) {
    const auto found = model_.find(id);
    if (!found) return;
    const Element window = model_.entryAt(*found)->element;
    move(id, to, frames);

    // A refused move left the window where it was: then the target's last entry is
    // another window and nothing is reordered.
    const SlotModel::EntryList& list = model_.entries(to);
    const auto count = static_cast<std::int64_t>(list.size());
    if (count < 2 || position >= count - 1 || list.back()->element != window) return;
    model_.reorder(to, {static_cast<std::size_t>(count - 1)},
                   static_cast<std::size_t>(std::max<std::int64_t>(position, 0)));
}

void SlotRegistrar::layoutChanged(const SlotFrames& frames) {
    std::vector<HiddenSlotCount> hidden;
    for (const SlotKey& key : model_.allKeys()) {
        if (!frames.has(key) && !model_.entries(key).empty())
            hidden.push_back({displays_.name(key), model_.entries(key).size()});
    }
    const DisplayRegistry::State state = displays_.state();
    std::vector<LayoutLineSlot> slots;
    for (const SlotFrames::Item& item : frames.items) {
        slots.push_back({state.displayLabel(item.key.display),
                         std::string(displays_.preset(item.key.display).rawValue()), item.rect});
    }
    log_.write(layoutLine(slots, hidden));
    realignAll(frames);
}

void SlotRegistrar::windowManagerChanged() {
    log_.write("WINDOW MANAGER: another window manager took over the windows — realigning every slot");
    realignAll(displays_.slotFrameMap());
}

void SlotRegistrar::realignAll(const SlotFrames& frames) {
    model_.advanceGeneration();
    // One snapshot for the whole realignment, whatever the pass removed.
    liveness_.run("realign / layout", std::nullopt);
    for (const SlotFrames::Item& item : frames.items) {
        for (const auto& entry : model_.entries(item.key)) {
            // A held window's reference is stale: there is nothing to move. A window its
            // application hid is placed by no window manager: its warning waits for the next
            // placement.
            if (entry->unavailable || accessibility_.isHiddenByItsApplication(entry->element)) continue;
            applyFrame(accessibility_, ax_, log_, *entry, item.rect);
        }
    }
    model_.publish();
}

}  // namespace pivora

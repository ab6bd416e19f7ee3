// Window liveness: the pass over every registered window, and the reports that run it.
#include "engine/liveness_pass.h"

#include <algorithm>
#include <memory>

#include "persistence/process_start_time.h"

namespace pivora {

LivenessPass::LivenessPass(SlotModel& model, WindowWatch& watch, Desktop& desktop, const DisplayRegistry& displays,
                           Log& log, const WorkerSteps& steps)
    : model_(model), watch_(watch), desktop_(desktop), displays_(displays), log_(log), steps_(steps) {
    Processes& processes = desktop.processes();
    processPresence = [&processes](std::int32_t pid) { return ProcessPresence::probe(processes, pid); };
    startTimeOf = [&processes](std::int32_t pid) { return processStartTime(processes, pid); };
    elementsAlive = [&accessibility = desktop.accessibility()](const std::vector<Element>& elements) {
        // A timeout or any other failure says nothing about the window: only an invalid
        // element counts as dead.
        std::vector<bool> alive;
        for (const AttributeRead& read : accessibility.copyAttributeOfEach(elements, Attribute::role)) {
            alive.push_back(read.error != AXError::invalidElement);
        }
        return alive;
    };
}

void LivenessPass::windowClosed(const Element& element) {
    std::vector<Uuid> closed;
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            if (entry->element != element) continue;
            log_.write("CLOSED " + displays_.name(key) + ": " + entry->label() +
                       " — AX window destroyed notification; checking whether the window is gone");
            closed.push_back(entry->id);
        }
    }
    run("window closed notification", element);
    // One snapshot for the notification, whatever the pass changed.
    model_.publish();

    bool held = false;
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            if (entry->unavailable && std::find(closed.begin(), closed.end(), entry->id) != closed.end()) held = true;
        }
    }
    if (!held) return;
    steps_.after(closedRecheckDelay, [this] { prune("window closed recheck"); });
}

void LivenessPass::appTerminated(std::int32_t pid) {
    watch_.forgetProcess(pid);
    prune("app terminated (pid " + std::to_string(pid) + ")");
    if (processEnded) processEnded(pid);
}

void LivenessPass::prune(const std::string& trigger, const std::optional<Element>& destroyed) {
    if (run(trigger, destroyed)) model_.publish();
}

bool LivenessPass::run(const std::string& trigger, const std::optional<Element>& destroyed) {
    const Decision decision = desktop_.beginDecision();
    Pass pass{trigger, destroyed, {}, {}, {}};

    // Every window is asked about at once, in one answer from the desktop. The reported
    // element is stale whatever it still answers, so it is not asked about.
    std::vector<Element> probed;
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& entry : model_.entries(key)) {
            if (!(destroyed && *destroyed == entry->element)) probed.push_back(entry->element);
        }
    }
    const std::vector<bool> answers = elementsAlive(probed);
    for (std::size_t i = 0; i < probed.size() && i < answers.size(); ++i) pass.alive.emplace(probed[i], answers[i]);

    bool changed = false;
    for (const SlotKey& key : model_.allKeys()) {
        // From the end: removing the entry at i leaves the lower indexes still to come valid.
        for (std::size_t i = model_.entries(key).size(); i-- > 0;) {
            if (i >= model_.entries(key).size()) continue;
            if (judge(pass, key, i)) changed = true;
        }
    }
    return changed;
}

bool LivenessPass::judge(Pass& pass, const SlotKey& key, std::size_t index) {
    const std::shared_ptr<SlotEntry> entry = model_.entries(key)[index];
    const std::optional<std::string> note = judgeProcess(pass, key, index, *entry);
    if (!note) return true;

    const auto answer = pass.alive.find(entry->element);
    const bool reported = pass.destroyed && *pass.destroyed == entry->element;
    // No answer about a window that was asked after says nothing of it.
    if (answer == pass.alive.end() && !reported) return false;
    const bool valid = answer != pass.alive.end() && answer->second;
    if (!valid) return judgeStale(pass, key, index, *entry, *note);
    if (!entry->unavailable) return false;

    entry->unavailable.reset();
    log_.write("HOLD " + displays_.name(key) + ": " + entry->label() + " available again (trigger=" + pass.trigger +
               ")");
    // Its watch may have reported already; watch it again.
    watch_.watch(entry->pid, entry->element);
    return true;
}

std::optional<std::string> LivenessPass::judgeProcess(Pass& pass, const SlotKey& key, std::size_t index,
                                                      SlotEntry& entry) {
    auto presence = pass.presences.find(entry.pid);
    if (presence == pass.presences.end())
        presence = pass.presences.emplace(entry.pid, processPresence(entry.pid)).first;

    switch (presence->second.kind) {
        case ProcessPresence::Kind::gone:
            goneLine(pass, key, entry, "process gone (ESRCH)");
            model_.removeEntry(key, index);
            return std::nullopt;
        case ProcessPresence::Kind::exists: {
            auto start = pass.starts.find(entry.pid);
            if (start == pass.starts.end()) start = pass.starts.emplace(entry.pid, startTimeOf(entry.pid)).first;
            if (!start->second) return "process exists, start unknown";
            if (entry.processStart && *entry.processStart != *start->second) {
                goneLine(pass, key, entry, "pid reused: process start differs");
                model_.removeEntry(key, index);
                return std::nullopt;
            }
            entry.processStart = start->second;
            return "process exists, start matches";
        }
        case ProcessPresence::Kind::unknown:
            return "process check failed (errno " + std::to_string(presence->second.errorNumber) + ")";
    }
    return "";
}

bool LivenessPass::judgeStale(const Pass& pass, const SlotKey& key, std::size_t index, SlotEntry& entry,
                              const std::string& note) {
    if (!revalidate) {
        goneLine(pass, key, entry, "no re-matching configured; AX reference invalid; " + note);
        model_.removeEntry(key, index);
        return true;
    }

    const RevalidationVerdict verdict = revalidate(entry.id);
    switch (verdict.kind) {
        case RevalidationVerdict::Kind::gone:
            goneLine(pass, key, entry, verdict.text + "; AX reference invalid; " + note);
            model_.removeEntry(key, index);
            return true;
        case RevalidationVerdict::Kind::hold: {
            const bool newlyHeld = !entry.unavailable;
            if (newlyHeld) holdLine(pass, key, entry, verdict.text, note);
            entry.unavailable = verdict.text;
            return newlyHeld;
        }
        case RevalidationVerdict::Kind::renewed:
            // Renewing onto a window registered elsewhere would register it twice.
            if (const auto other = registeredElsewhere(entry, verdict.element)) {
                const std::string reason = "the same window is registered in " + displays_.name(*other);
                const bool newReason = entry.unavailable != reason;
                if (newReason) holdLine(pass, key, entry, reason, note);
                entry.unavailable = reason;
                return newReason;
            }
            watch_.unwatch(entry.pid, entry.element);
            entry.element = verdict.element;
            entry.unavailable.reset();
            watch_.watch(entry.pid, entry.element);
            log_.write("REVALIDATE " + displays_.name(key) + ": AX reference renewed — " + entry.label() + " (" +
                       verdict.text + "; " + note + "; trigger=" + pass.trigger + ")");
            return true;
    }
    return false;
}

std::optional<SlotKey> LivenessPass::registeredElsewhere(const SlotEntry& self, const Element& element) const {
    for (const SlotKey& key : model_.allKeys()) {
        for (const auto& other : model_.entries(key)) {
            if (other.get() != &self && other->element == element) return key;
        }
    }
    return std::nullopt;
}

void LivenessPass::holdLine(const Pass& pass, const SlotKey& key, const SlotEntry& entry, const std::string& reason,
                            const std::string& note) {
    log_.write("HOLD " + displays_.name(key) + ": " + entry.label() + " temporarily unavailable — " + reason +
               " (AX reference invalid; " + note + "; trigger=" + pass.trigger + ")");
}

void LivenessPass::goneLine(const Pass& pass, const SlotKey& key, const SlotEntry& entry, const std::string& why) {
    log_.write("PRUNE " + displays_.name(key) + ": window gone — " + entry.label() + " (" + why +
               "; trigger=" + pass.trigger + ")");
}

}  // namespace pivora

// Window liveness: the pass that keeps the slot model free of windows that are gone
// without dropping ones briefly unreachable, and what runs it when a window reports its
// destruction or its process exits. Worker thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/element.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "engine/slot_entry.h"
#include "engine/slot_model.h"
#include "engine/window_watch.h"
#include "engine/worker_steps.h"
#include "log/log.h"
#include "persistence/process_presence.h"
#include "persistence/revalidation_verdict.h"
#include "persistence/uuid.h"

namespace pivora {

class LivenessPass {
public:
    // With the default probes and no revalidation; `steps` runs the delayed recheck.
    LivenessPass(SlotModel& model, WindowWatch& watch, Desktop& desktop, const DisplayRegistry& displays, Log& log,
                 const WorkerSteps& steps);
    LivenessPass(const LivenessPass&) = delete;
    LivenessPass& operator=(const LivenessPass&) = delete;

    // Hooks, called synchronously on the worker.
    // Re-identifies a registration whose element went stale. Without it, such a
    // registration is dropped.
    std::function<RevalidationVerdict(const Uuid& id)> revalidate;
    // Default: the signal-0 probe.
    std::function<ProcessPresence(std::int32_t pid)> processPresence;
    // Default: the kernel's start time, which tells a reused process id.
    std::function<std::optional<double>(std::int32_t pid)> startTimeOf;
    // One answer per element, in order. Default: false only when reading Attribute::role says the
    // element is invalid; the elements are asked together.
    std::function<std::vector<bool>(const std::vector<Element>& elements)> elementsAlive;
    // Delay of the second pass after a window reported its destruction, in seconds.
    double closedRecheckDelay = 1.0;
    // Gets each process whose exit was reported, after its pass: also one that no
    // registration has, as a process watched for a saved window.
    std::function<void(std::int32_t pid)> processEnded;

    // The pass: drops entries whose process is gone or whose process id now names another
    // process, holds, renews or drops those whose element went stale (asking `revalidate`),
    // and releases held ones that answer again. `destroyed` counts as stale whatever
    // `elementsAlive` says. Whether it changed the model; it does not publish.
    bool run(const std::string& trigger, const std::optional<Element>& destroyed);

    // The pass, and a publish when it changed anything.
    void prune(const std::string& trigger, const std::optional<Element>& destroyed = std::nullopt);

    // A watch reported the window destroyed: one pass and one publish, and a second pass
    // `closedRecheckDelay` later when the pass held one of the window's registrations.
    void windowClosed(const Element& element);

    // The process has exited: stops watching its windows, prunes, then tells processEnded.
    void appTerminated(std::int32_t pid);

private:
    // What one pass learns once and uses for every entry.
    struct Pass {
        const std::string& trigger;
        const std::optional<Element>& destroyed;
        // Each process is asked at most once per pass.
        std::unordered_map<std::int32_t, ProcessPresence> presences;
        std::unordered_map<std::int32_t, std::optional<double>> starts;
        std::unordered_map<Element, bool> alive;  // absent: no answer
    };

    // Judges the entry at `index`; whether that changed the model.
    bool judge(Pass& pass, const SlotKey& key, std::size_t index);
    // The process's side: the note for the later lines, or nothing once the entry was
    // dropped for its process.
    std::optional<std::string> judgeProcess(Pass& pass, const SlotKey& key, std::size_t index, SlotEntry& entry);
    // An entry whose element went stale, as `revalidate` finds it; whether that changed the model.
    bool judgeStale(const Pass& pass, const SlotKey& key, std::size_t index, SlotEntry& entry, const std::string& note);
    // The slot of another entry that has `element`, if any.
    std::optional<SlotKey> registeredElsewhere(const SlotEntry& self, const Element& element) const;

    void holdLine(const Pass& pass, const SlotKey& key, const SlotEntry& entry, const std::string& reason,
                  const std::string& note);
    void goneLine(const Pass& pass, const SlotKey& key, const SlotEntry& entry, const std::string& why);

    SlotModel& model_;
    WindowWatch& watch_;
    Desktop& desktop_;
    const DisplayRegistry& displays_;
    Log& log_;
    const WorkerSteps& steps_;
};

}  // namespace pivora

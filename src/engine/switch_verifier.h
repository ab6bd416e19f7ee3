// Switch verification: timed samples judge each switch from the outside (is the target in
// front at its slot, do the other slots still show their windows, who holds the keyboard
// focus), end it in one "RESULT #" line and count it in the per-slot tally. Observes only;
// worker thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/clock.h"
#include "desktop/desktop.h"
#include "desktop/element.h"
#include "desktop/geometry.h"
#include "display/display_registry.h"
#include "display/slot_key.h"
#include "display/slot_table.h"
#include "engine/slot_entry.h"
#include "engine/slot_model.h"
#include "engine/worker_steps.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "worker/ax.h"
#include "worker/window_server.h"

namespace pivora {

class SwitchVerifier {
public:
    // Another visible slot during a switch, and what it showed before.
    struct SlotGuard {
        SlotKey slot;
        Point center;              // of the slot's frame
        std::optional<CGWin> win;  // the front window at `center` before the switch
    };

    // One switch's verification state, shared by its raise steps, samples and result.
    struct VerifyState {
        struct Focus {
            std::int32_t pid = 0;
            Element element;
        };
        bool disturbedSeen = false;           // a guarded slot showed another window
        bool guardUnknown = false;            // a guarded slot could not be judged
        std::optional<bool> frontmostBefore;  // the target application's, before the raise
        bool activationUsed = false;
        std::string frontWindowOnly = "NOT_USED";
        std::string mode = "ACTIVE_SIDE";
        std::optional<Focus> expectedFocus;  // absent: the target must hold the focus
        // Phases of the raise steps whose guard samples are taken from the first
        // verification sample's list.
        std::vector<std::string> pendingPhases;

        // "target app frontmost before=... | mode=...", used in most verification lines.
        std::string summary() const;
    };

    // A verification chain's fixed facts.
    struct Verification {
        std::int64_t gen = 0;
        std::shared_ptr<SlotEntry> target;  // kept also after it left the model
        Rect slotFrame;
        std::vector<SlotGuard> guards;
        std::shared_ptr<VerifyState> state;
        SteadyTime start;
    };

    struct Probe {
        bool ok = false;
        std::string detail;
    };

    // Per slot, the tally starts at zero.
    SwitchVerifier(SlotModel& model, Desktop& desktop, const DisplayRegistry& displays, Log& log, LogRedactor& redactor,
                   const WorkerSteps& steps);
    SwitchVerifier(const SwitchVerifier&) = delete;
    SwitchVerifier& operator=(const SwitchVerifier&) = delete;

    // Schedules the next sample of the chain at start + delays[0]; after the last one the
    // result. A chain whose switch is superseded (the model's change counter moved on)
    // ends as incomplete at its next sample.
    void verify(std::shared_ptr<const Verification> run, std::vector<Duration> delays);

    // Whether every guarded slot still shows its window; `windows` absent: read them now.
    bool sampleGuards(std::int64_t gen, const std::string& phase, const std::vector<SlotGuard>& guards,
                      VerifyState& state, SteadyTime start, const std::vector<CGWin>* windows);
    // Whether the target is the front one of its slot's windows with nothing covering the
    // slot's centre before it; else what lies in front.
    Probe checkTargetOnTop(const SlotEntry& target, const Rect& slotFrame, const std::vector<CGWin>& windows);
    // Whether `element` holds the keyboard focus of its application, frontmost.
    Probe probeFocus(std::int32_t pid, const Element& element);

private:
    void takeSample(const std::shared_ptr<const Verification>& run, std::vector<Duration> delays);
    void recheckOnTop(const Verification& run, bool kept, bool focusOK);
    void finishIncomplete(const Verification& run);
    void finish(const Verification& run, const std::string& verdict, std::string onTopText, bool focusOK);
    // The full-screen window in front of the target at its slot's centre, if one is.
    std::optional<CGWin> fullScreenInFront(const SlotEntry& target, const Rect& slotFrame);
    // The entries of the slot that holds this very entry; the entry alone once it left.
    SlotModel::EntryList slotEntriesOf(const SlotEntry& target) const;
    // Counts the result for the slot that holds this very entry.
    void record(const SlotEntry& target, int category, bool disturbed, bool focusNG);

    SlotModel& model_;
    Desktop& desktop_;
    Accessibility& accessibility_;
    const DisplayRegistry& displays_;
    Log& log_;
    AX ax_;
    const WorkerSteps& steps_;
    // Per slot: PASS, FAIL, OTHER, DISTURBED and focusNG switch results.
    SlotTable<std::vector<std::int64_t>> tally_{std::vector<std::int64_t>(5, 0)};
};

}  // namespace pivora

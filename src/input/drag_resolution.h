// A dropped window-server window turned into a registration or an unregistration, on the
// worker: its accessibility window is found (by its number, which X11 names exactly; by
// its frame and the application's focused, main and hit windows where numbers are
// unknown), proven and handed to the slot manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/clock.h"
#include "desktop/desktop.h"
#include "display/display_registry.h"
#include "display/slot_frames.h"
#include "display/slot_key.h"
#include "engine/slot_manager.h"
#include "input/drag_start.h"
#include "input/open_window.h"
#include "input/open_window_scanner.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "persistence/uuid.h"
#include "worker/ax.h"
#include "worker/ax_thread.h"

namespace pivora {

class DragResolution : public std::enable_shared_from_this<DragResolution> {
public:
    struct Services {
        AXThread& worker;
        Desktop& desktop;
        std::shared_ptr<SlotManager> manager;
        DisplayRegistry& displays;
        Log& log;
        LogRedactor& redactor;
    };

    // Which registration a window dragged with the unregister key is.
    struct UnregisterTarget {
        std::optional<Uuid> id;  // none: `text` says why
        std::string text;        // how it was identified, or why nothing was
        friend bool operator==(const UnregisterTarget&, const UnregisterTarget&) = default;
    };

    // One of the application's own answers to "which window is it", labelled for the log.
    struct DirectCandidate {
        std::string label;
        std::optional<Element> element;
    };

    // Blocks posted to the worker hold the resolution weakly, so it lives in a shared_ptr.
    static std::shared_ptr<DragResolution> create(Services services);

    // The shell's unregistration of one registration, as the user's; called on the worker.
    std::function<void(const Uuid& id)> unregister = [](const Uuid&) {};

    // Worker. Registers the dragged window into `slotKey` (a slot of `frames`, taken at the
    // drop) with `via` as the source, trying again 100 ms after a try that found nothing,
    // four tries in all. `completion` runs once, on the worker: true when the window was
    // handed to the slot manager.
    void resolveAndAssign(const DragStart& start, const SlotKey& slotKey, const std::string& via,
                          const SlotFrames& frames, int attempt, std::optional<SteadyTime> started,
                          std::function<void(bool)> completion);

    // Worker. Finds the registration of the dragged window and hands it to `unregister`.
    void resolveAndUnregister(const DragStart& start);

    // Main thread: registers a row of the open-window list dropped onto `key`, with the
    // row's own window while it is still valid, else by resolving the row again.
    void assignOpenWindow(const OpenWindow& row, const SlotKey& key);

    static UnregisterTarget unregisterTarget(std::int32_t pid, std::uint32_t number,
                                             const std::vector<Element>& axAtFrame,
                                             const std::vector<SlotModel::UnregisterCandidate>& entries);

    // "focused", "main" and the window hit at the first uncovered point of `finalFrame`.
    std::vector<DirectCandidate> directCandidates(const DragStart& start, const Element& application,
                                                  const Rect& finalFrame) const;

private:
    explicit DragResolution(Services services);

    // Proves `window` against the desktop as it is now and registers it whatever the proof;
    // false, logged, when `slotKey` has no frame (its display is off).
    bool proveAndRegister(const Element& window, std::int32_t pid, std::int64_t number, bool hitTest,
                          const std::string& appName, const SlotKey& slotKey, const SlotFrames& frames,
                          const std::string& via);
    void registerOpenRow(const OpenWindow& row, const SlotKey& key, const SlotFrames& frames, const Rect& finalFrame);
    int elapsedMs(SteadyTime since) const;
    Element application(std::int32_t pid) const;

    Services services_;
    AX ax_;
    OpenWindowScanner scanner_;
};

}  // namespace pivora

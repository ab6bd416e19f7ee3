// The slot engine set up on a desktop for tests and benchmarks.
#include "slot_engine_rig.h"

#include <string>
#include <vector>

#include "display/layout_preset.h"
#include "display/monitor_info.h"

namespace pivora {

SlotEngineRig::SlotEngineRig(Desktop& desktop, LogRedactor& redactor, const std::filesystem::path& logFile,
                             std::function<void(std::function<void()>)> postToMain)
    : log(std::make_unique<Log>(logFile, Log::defaultMaxFileBytes, Log::defaultRotatedFiles, redactor, false)) {
    DisplayWarnings warnings(*log);
    const std::vector<MonitorInfo> monitors = MonitorInfo::connected(desktop.displays(), warnings);
    DisplayRegistry::Choices choices;
    for (const MonitorInfo& monitor : monitors) choices.enabled.insert(monitor.id);
    choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
    registry.configure(monitors, choices);
    frames = registry.slotFrameMap();
    if (!monitors.empty()) {
        left = {monitors.front().id, SlotID{0}};
        right = {monitors.front().id, SlotID{1}};
    }
    worker = std::make_unique<AXThread>("PivoraPoC.AX", desktop.scheduler());
    worker->start();
    manager = SlotManager::create({*worker, desktop, registry, *log, redactor, std::move(postToMain)});
}

SlotEngineRig::~SlotEngineRig() {
    onWorker([] {});
    manager.reset();
    worker.reset();
    log.reset();
}

}  // namespace pivora

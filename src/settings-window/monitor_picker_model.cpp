// The display picker's texts and shapes.
#include "settings-window/monitor_picker_model.h"

#include <algorithm>
#include <cmath>

#include "settings/settings_store.h"

namespace pivora::MonitorPickerModel {
namespace {

std::string whole(double value) { return std::to_string(std::isfinite(value) ? static_cast<long long>(value) : 0LL); }

std::string sizeText(Size size) { return whole(size.width) + "×" + whole(size.height); }

Size inPoints(Size size, double pixelsPerPoint) {
    if (!(pixelsPerPoint > 0)) return size;
    return {size.width / pixelsPerPoint, size.height / pixelsPerPoint};
}

}  // namespace

std::string detail(const MonitorInfo& monitor, double pixelsPerPoint) {
    std::string text = sizeText(inPoints(monitor.size, pixelsPerPoint));
    if (monitor.size.width < monitor.size.height) text += "・縦";
    if (monitor.isMain) text += "・メイン";
    return text;
}

std::string tooltip(const MonitorInfo& monitor, double pixelsPerPoint) {
    return monitor.name + " " + sizeText(inPoints(monitor.size, pixelsPerPoint)) + "（" + sizeText(monitor.pixelSize) +
           " px）";
}

Size shapeSize(Size display, double box) {
    double longest = std::fmax(display.width, display.height);  // a NaN side is ignored
    if (!(longest > 1)) longest = 1;
    const double scale = box / longest;
    // 8 first: a NaN side gives the minimum too.
    return {std::max(8.0, display.width * scale), std::max(8.0, display.height * scale)};
}

std::vector<KeyboardTargetEntry> keyboardTargetEntries(const std::vector<MonitorInfo>& monitors,
                                                       const std::vector<std::string>& activeIDs,
                                                       const SettingsStore& settings) {
    std::vector<KeyboardTargetEntry> entries;
    for (const MonitorInfo& monitor : monitors) {
        if (std::ranges::find(activeIDs, monitor.id) == activeIDs.end()) continue;
        entries.push_back({monitor.id, monitor.name + "（" + std::string(settings.layout(monitor).title()) + "）"});
    }
    return entries;
}

std::optional<std::string> statusMessage(const std::vector<MonitorInfo>& monitors,
                                         const std::optional<std::string>& edited,
                                         const std::optional<std::string>& temporaryMainID, bool lastOn) {
    if (temporaryMainID) {
        if (temporaryMainID == edited)
            return "ONのモニターが接続されていないため、このモニターを一時的に使用しています";
        const auto main = std::ranges::find(monitors, *temporaryMainID, &MonitorInfo::id);
        return "ONのモニターが接続されていないため、" + (main == monitors.end() ? "メインディスプレイ" : main->name) +
               "（メイン）を一時的に使用しています";
    }
    if (!edited) return std::nullopt;
    if (lastOn) return "最後の1台のためOFFにできません";
    return std::nullopt;
}

}  // namespace pivora::MonitorPickerModel

// What the display picker shows, worked out without any widget: a chip's second line, tooltip
// and drawn shape, the keyboard-target entries and the status line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"
#include "display/monitor_info.h"

namespace pivora {

class SettingsStore;

namespace MonitorPickerModel {

// "<W>×<H>" in points, then "・縦" for a portrait display and "・メイン" for the main one.
// `pixelsPerPoint`: the scale the interface is drawn at on that display, by which its size
// in the desktop's pixels is divided.
std::string detail(const MonitorInfo& monitor, double pixelsPerPoint = 1);
// "<name> <W>×<H>（<pixel width>×<pixel height> px）", the size in points.
std::string tooltip(const MonitorInfo& monitor, double pixelsPerPoint = 1);

// The display's outline fitted into a box × box square, each side at least 8 so that a
// very wide or tall display stays visible.
Size shapeSize(Size display, double box);

struct KeyboardTargetEntry {
    std::string id;
    std::string text;  // "<name>（<layout title>）"
    friend bool operator==(const KeyboardTargetEntry&, const KeyboardTargetEntry&) = default;
};
// The listed displays that are active, in list order.
std::vector<KeyboardTargetEntry> keyboardTargetEntries(const std::vector<MonitorInfo>& monitors,
                                                       const std::vector<std::string>& activeIDs,
                                                       const SettingsStore& settings);

// The line under the controls: a stand-in main display first, then the last ON display;
// none otherwise. `edited` is the edited display's identifier, none without a display.
std::optional<std::string> statusMessage(const std::vector<MonitorInfo>& monitors,
                                         const std::optional<std::string>& edited,
                                         const std::optional<std::string>& temporaryMainID, bool lastOn);

}  // namespace MonitorPickerModel
}  // namespace pivora

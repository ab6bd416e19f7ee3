// Turns the display server's facts into the displays the system works with.
#include "display/monitor_info.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "log/log.h"

namespace pivora {
namespace {

std::string wholeNumber(double value) {
    return std::to_string(std::isfinite(value) ? static_cast<long long>(value) : 0LL);
}

std::string sizeText(const Rect& rect) { return wholeNumber(rect.width) + "x" + wholeNumber(rect.height); }

// The identifier from what the display tells about itself, before repeats are resolved;
// none when it tells nothing.
std::optional<std::string> describedID(const DisplayFacts& facts) {
    if (facts.edidVendor && facts.edidModel && facts.edidSerial) {
        return "display-" + std::to_string(*facts.edidVendor) + "-" + std::to_string(*facts.edidModel) + "-" +
               std::to_string(*facts.edidSerial);
    }
    // RandR names a monitor after its output unless the user named it, so both forms give
    // the same identifier for the common case.
    if (!facts.monitorName.empty()) return "display-" + facts.monitorName;
    if (!facts.outputName.empty()) return "display-" + facts.outputName;
    return std::nullopt;
}

std::string displayName(const DisplayFacts& facts, std::size_t position) {
    if (!facts.productName.empty()) return facts.productName;
    if (!facts.outputName.empty()) return facts.outputName;
    if (!facts.monitorName.empty()) return facts.monitorName;
    return "ディスプレイ" + std::to_string(position);
}

// Two identical monitors can report the same EDID numbers (many report serial 0); each
// display still needs its own identifier, or their settings and slots would merge.
std::string uniqueID(const std::string& id, std::set<std::string>& taken, Log& log) {
    std::string unique = id;
    for (int n = 2; taken.contains(unique); ++n) unique = id + "#" + std::to_string(n);
    if (unique != id) log.write("DISPLAYS: " + id + " is reported by more than one display — this one is " + unique);
    taken.insert(unique);
    return unique;
}

std::optional<Rect> visibleFrameOf(const DisplayFacts& facts, const std::string& id, Log& log) {
    if (facts.frame.isEmpty()) {
        log.write("DISPLAYS: " + id + " has no area (frame " + sizeText(facts.frame) + ") — it gets no slots");
        return std::nullopt;
    }
    if (facts.workArea.isEmpty()) {
        // Struts cannot cover a whole monitor; an empty work area means the window manager's
        // _NET_WORKAREA does not reach this monitor, so its whole frame is free.
        log.write("DISPLAYS: " + id + " has an empty work area — using its whole frame " + sizeText(facts.frame));
        return facts.frame;
    }
    return facts.workArea;
}

}  // namespace

std::string MonitorInfo::label() const { return name + " " + wholeNumber(size.width) + "×" + wholeNumber(size.height); }

std::vector<MonitorInfo> MonitorInfo::connected(Displays& displays, Log& log) {
    std::vector<DisplayFacts> facts = displays.connectedDisplays();
    const auto primary = std::ranges::find_if(facts, &DisplayFacts::primary);
    if (primary != facts.end()) std::rotate(facts.begin(), primary, primary + 1);

    std::vector<MonitorInfo> monitors;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const DisplayFacts& f = facts[i];
        const std::size_t position = i + 1;
        std::optional<std::string> described = describedID(f);
        if (!described) {
            described = "display-unnamed-" + std::to_string(position);
            log.write("DISPLAYS: display " + std::to_string(position) +
                      " reports no EDID, monitor or output name — identified as " + *described);
        }
        MonitorInfo m;
        m.id = uniqueID(*described, taken, log);
        m.displayID = f.number;
        m.name = displayName(f, position);
        m.size = f.frame.size();
        m.pixelSize = f.pixelSize;
        m.isMain = i == 0;
        m.visibleFrame = visibleFrameOf(f, m.id, log);
        monitors.push_back(std::move(m));
    }
    return monitors;
}

}  // namespace pivora

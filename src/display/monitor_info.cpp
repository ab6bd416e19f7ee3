// Turns the display server's facts into the displays the system works with.
#include "display/monitor_info.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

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
    // A name other than its output's is one the user gave the monitor (xrandr --setmonitor).
    if (!facts.monitorName.empty() && facts.monitorName != facts.outputName) return facts.monitorName;
    if (!facts.productName.empty()) return facts.productName;
    if (!facts.outputName.empty()) return facts.outputName;
    if (!facts.monitorName.empty()) return facts.monitorName;
    return "ディスプレイ" + std::to_string(position);
}

// Two identical monitors can report the same EDID numbers; each display still needs its own
// identifier, or their settings and slots would merge. The repeats are numbered in the order
// of their output names, which stay put when the user makes another display primary.
std::vector<std::string> uniqueIDs(const std::vector<std::string>& described, const std::vector<DisplayFacts>& facts) {
    std::vector<std::size_t> order(described.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(described[a], facts[a].outputName) < std::tie(described[b], facts[b].outputName);
    });
    // A number never takes an identifier some display describes itself by.
    std::set<std::string> taken(described.begin(), described.end());
    std::vector<std::string> ids(described.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        ids[i] = described[i];
        if (k == 0 || described[order[k - 1]] != described[i]) continue;
        for (int n = 2; taken.contains(ids[i]); ++n) ids[i] = described[i] + "#" + std::to_string(n);
        taken.insert(ids[i]);
    }
    return ids;
}

std::optional<Rect> visibleFrameOf(const DisplayFacts& facts, const std::string& id,
                                   std::vector<std::string>& warnings) {
    if (facts.frame.isEmpty()) {
        warnings.push_back("DISPLAYS: " + id + " has no area (frame " + sizeText(facts.frame) + ") — it gets no slots");
        return std::nullopt;
    }
    if (facts.workArea.isEmpty()) {
        // Struts cannot cover a whole monitor; an empty work area means the window manager's
        // _NET_WORKAREA does not reach this monitor, so its whole frame is free.
        warnings.push_back("DISPLAYS: " + id + " has an empty work area — using its whole frame " +
                           sizeText(facts.frame));
        return facts.frame;
    }
    return facts.workArea;
}

}  // namespace

std::string MonitorInfo::label() const { return name + " " + wholeNumber(size.width) + "×" + wholeNumber(size.height); }

std::vector<MonitorInfo> MonitorInfo::connected(Displays& displays, DisplayWarnings& warnings) {
    return connected(displays.connectedDisplays(), warnings);
}

std::vector<MonitorInfo> MonitorInfo::connected(std::vector<DisplayFacts> facts, DisplayWarnings& warnings) {
    const auto primary = std::ranges::find_if(facts, &DisplayFacts::primary);
    if (primary != facts.end()) std::rotate(facts.begin(), primary, primary + 1);

    std::vector<std::string> described;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        described.push_back(describedID(facts[i]).value_or("display-unnamed-" + std::to_string(i + 1)));
    }
    const std::vector<std::string> ids = uniqueIDs(described, facts);

    std::vector<std::string> found;
    // Reported with the warnings, so it is written once per change of source.
    if (!facts.empty() && !facts.front().source.empty()) found.push_back("DISPLAYS: source = " + facts.front().source);
    std::vector<MonitorInfo> monitors;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const DisplayFacts& f = facts[i];
        const std::size_t position = i + 1;
        if (!describedID(f)) {
            found.push_back("DISPLAYS: display " + std::to_string(position) +
                            " reports no EDID, monitor or output name — identified as " + described[i]);
        }
        MonitorInfo m;
        m.id = ids[i];
        if (m.id != described[i]) {
            found.push_back("DISPLAYS: " + described[i] + " is reported by more than one display — this one is " +
                            m.id);
        }
        m.displayID = f.number;
        m.name = displayName(f, position);
        m.size = f.frame.size();
        m.pixelSize = f.pixelSize;
        m.isMain = i == 0;
        m.visibleFrame = visibleFrameOf(f, m.id, found);
        monitors.push_back(std::move(m));
    }
    warnings.report(found);
    return monitors;
}

}  // namespace pivora

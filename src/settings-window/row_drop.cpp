// The row drag-and-drop rules.
#include "settings-window/row_drop.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/display_registry.h"
#include "log/log.h"
#include "settings-window/settings_actions.h"
#include "settings-window/ui_state.h"

namespace pivora::RowDrop {
namespace {

constexpr double boundaryReach = 6;
constexpr std::string_view openPrefix = "open:";

}  // namespace

std::string text(const Uuid& id) { return id.text(); }

std::optional<Payload> parse(const std::string& text) {
    if (text.starts_with(openPrefix)) {
        const std::string_view digits = std::string_view(text).substr(openPrefix.size());
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return OpenWindowNumber{number};
    }
    if (const std::optional<Uuid> id = Uuid::parse(text)) return *id;
    return std::nullopt;
}

std::optional<int> insertionIndex(double y, int count, const RowFrames& frames, bool ownSlot) {
    if (count < 1) return std::nullopt;
    const auto frame = [&](int index) -> const RowFrame* {
        const auto found = frames.find(index);
        return found == frames.end() ? nullptr : &found->second;
    };
    if (ownSlot) {
        if (const RowFrame* first = frame(0); first && y < first->minY - boundaryReach) return count;
        for (int i = 0; i < count; ++i) {
            if (const RowFrame* row = frame(i); row && y < row->midY()) return i;
        }
        return count;
    }
    if (const RowFrame* first = frame(0); first && std::abs(y - first->minY) <= boundaryReach) return 0;
    for (int i = 1; i <= count; ++i) {
        if (const RowFrame* above = frame(i - 1); above && std::abs(y - above->maxY) <= boundaryReach) return i;
    }
    return std::nullopt;
}

std::optional<double> boundaryY(int index, const RowFrames& frames, int count) {
    if (count <= 0) return std::nullopt;
    const auto found = frames.find(index == 0 ? 0 : index - 1);
    if (found == frames.end()) return std::nullopt;
    return index == 0 ? found->second.minY : found->second.maxY;
}

std::optional<std::pair<SlotKey, int>> locate(const Uuid& id, const SlotSnapshot& snapshot) {
    for (const auto& [key, items] : snapshot.slots) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) return std::pair(key, static_cast<int>(i));
        }
    }
    return std::nullopt;
}

void drop(const Uuid& id, const SlotKey& target, std::optional<int> index, UIState& ui, const SettingsActions& actions,
          const DisplayRegistry& displays, Log& log) {
    ui.setRowDragSource(std::nullopt);
    const auto from = locate(id, ui.snapshot());
    if (!from) return;
    if (from->first == target) {
        const auto count = static_cast<int>(ui.snapshot().slots.at(target).size());
        actions.reorder(target, {from->second}, index.value_or(count));
        return;
    }
    const std::string head = "SETTINGS ROW DRAG: " + displays.name(from->first) + " → " + displays.name(target);
    if (!index) {
        log.write(head + " (append)");
        actions.move(id, target);
    } else {
        log.write(head + " at " + std::to_string(*index + 1));
        actions.moveAt(id, target, *index);
    }
}

void dropOpen(OpenWindowNumber number, const SlotKey& target, UIState& ui, const SettingsActions& actions,
              const DisplayRegistry& displays, Log& log) {
    ui.setOpenDragID(std::nullopt);
    const std::vector<OpenWindow>& windows = ui.openWindows();
    const auto window = std::ranges::find(windows, static_cast<std::int64_t>(number.number), &OpenWindow::id);
    if (window == windows.end()) return;
    // A copy: the action may replace the list it came from.
    const OpenWindow dropped = *window;
    log.write("SETTINGS OPEN LIST DRAG: " + dropped.label() + " → " + displays.name(target));
    actions.assignOpen(dropped, target);
}

void unregister(const Uuid& id, UIState& ui, const SettingsActions& actions, const DisplayRegistry& displays,
                Log& log) {
    // The release may have cleared the marker before the drop arrives; the snapshot still
    // knows the row's slot.
    const auto located = locate(id, ui.snapshot());
    const std::optional<SlotKey> from = located ? std::optional(located->first) : ui.rowDragSource();
    ui.setRowDragSource(std::nullopt);
    log.write("SETTINGS ROW DRAG: " + (from ? displays.name(*from) : std::string("?")) +
              " → open window list (unregister only)");
    actions.remove(id);
}

}  // namespace pivora::RowDrop

// The drag-and-drop inside the settings window in plain logic: the payload a row or an open
// window carries, where in a slot's list a drop lands, and the action a drop asks for. Main
// thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "display/slot_key.h"
#include "engine/slot_snapshot.h"
#include "persistence/uuid.h"

namespace pivora {

class DisplayRegistry;
class Log;
class UIState;
struct SettingsActions;

namespace RowDrop {

// A registered row by its entry id, or an open window by its window number.
struct OpenWindowNumber {
    std::uint32_t number;
    friend bool operator==(const OpenWindowNumber&, const OpenWindowNumber&) = default;
};
using Payload = std::variant<Uuid, OpenWindowNumber>;

// The text a registered row's drag carries: the id's standard text form.
std::string text(const Uuid& id);
// "open:<n>" for an open window, else a registered row's id, whether or not the snapshot
// still holds it; none for any other text.
std::optional<Payload> parse(const std::string& text);

// The vertical extent of one row in its card's coordinates.
struct RowFrame {
    double minY = 0;
    double maxY = 0;
    double midY() const { return (minY + maxY) / 2; }
};
using RowFrames = std::map<int, RowFrame>;

// Where a pointer at `y` drops into a list of `count` rows. Within its own slot every place
// names a position (before the first row whose middle lies below y, else the end); for any
// other drag only a pointer within 6 of a row boundary does, and none means appending. More
// than 6 above the first row means the end in both cases.
std::optional<int> insertionIndex(double y, int count, const RowFrames& frames, bool ownSlot);
// The y of the boundary an index stands for; none when its row's frame is missing.
std::optional<double> boundaryY(int index, const RowFrames& frames, int count);

// The slot that holds the row with `id` and the row's position there.
std::optional<std::pair<SlotKey, int>> locate(const Uuid& id, const SlotSnapshot& snapshot);

// A registered row dropped on `target` at `index` (none: append): a reorder within its own
// slot, else a move, logged. Clears the row-drag source.
void drop(const Uuid& id, const SlotKey& target, std::optional<int> index, UIState& ui, const SettingsActions& actions,
          const DisplayRegistry& displays, Log& log);

// An open window dropped on `target`: registered there, logged, when the list of open
// windows still holds it. Clears the open-window drag marker.
void dropOpen(OpenWindowNumber number, const SlotKey& target, UIState& ui, const SettingsActions& actions,
              const DisplayRegistry& displays, Log& log);

// A registered row dropped on the list of open windows: unregistered, logged with the slot
// that holds it (the row-drag source for a row the snapshot has lost, "?" without either).
// Clears the row-drag source.
void unregister(const Uuid& id, UIState& ui, const SettingsActions& actions, const DisplayRegistry& displays, Log& log);

}  // namespace RowDrop
}  // namespace pivora

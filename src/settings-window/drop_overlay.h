// The click-through panel laid over the settings window while another application's window
// is dragged onto it: one cell per slot of the settings display, the one under the pointer
// highlighted. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "desktop/geometry.h"
#include "display/slot_id.h"

class QPaintEvent;

namespace pivora {

class DropOverlay final : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        SlotID slot;
        Rect frame;        // in root coordinates
        std::string name;  // the slot's short Japanese name
    };

    DropOverlay();

    // Places the panel over `frame` (root coordinates) with these cells and shows it.
    void show(const Rect& frame, std::vector<Cell> cells);
    // Hides the panel and clears the highlight.
    void orderOut();

    const std::optional<SlotID>& highlight() const { return highlight_; }
    // Redraws only when the highlighted slot changes.
    void setHighlight(std::optional<SlotID> slot);
    const std::vector<Cell>& cells() const { return cells_; }

    // The texts of a cell.
    static std::string title(const Cell& cell);
    static const char* subtitle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF local(const Cell& cell) const;

    Rect frame_;
    std::vector<Cell> cells_;
    std::optional<SlotID> highlight_;
};

}  // namespace pivora

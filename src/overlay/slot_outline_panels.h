// The slot outlines of a drag registration: one click-through panel per active display,
// each drawing every slot of that display's layout inset, rounded and labelled, the slot
// under the pointer emphasised. A panel is made at its display's first showing and kept;
// it is redrawn only when its highlight or its cells change. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRectF>
#include <QString>
#include <QWidget>

#include "display/display_registry.h"
#include "display/slot_key.h"
#include "input/drag_feedback.h"

class QPaintEvent;

namespace pivora {

// One display's outlines.
class SlotOutlineView final : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        SlotKey key;
        QRectF rect;    // in the panel
        QString label;  // "<slot's Japanese name>スロット"
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    SlotOutlineView();

    // Covers `geometry` (Qt coordinates) and shows the cells; repaints only on a change.
    // `composited`: without a compositor the window is cut to the outlines and labels.
    void present(const QRect& geometry, std::vector<Cell> cells, const std::optional<SlotKey>& highlight,
                 bool composited);
    void orderOut();

    bool isShowing() const { return showing_; }
    const std::optional<SlotKey>& highlight() const { return highlight_; }
    int paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRegion shape() const;

    std::vector<Cell> cells_;
    std::optional<SlotKey> highlight_;
    bool composited_ = true;
    bool showing_ = false;
    int paintCount_ = 0;
};

class SlotOutlinePanels final : public SlotOutlines {
public:
    // `composited` tells, at each showing, whether a compositor blends translucent windows.
    SlotOutlinePanels(DisplayRegistry& displays, std::function<bool()> composited);

    void show(const std::optional<SlotKey>& highlight) override;
    void hide() override;

    // The display's panel, once it was shown; for tests.
    const SlotOutlineView* panel(const std::string& display) const;

private:
    DisplayRegistry& displays_;
    const std::function<bool()> composited_;
    std::map<std::string, std::unique_ptr<SlotOutlineView>> panels_;
};

}  // namespace pivora

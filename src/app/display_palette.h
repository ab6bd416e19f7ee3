// The display palette: a small strip floating above every window, one tile per active
// display. A click on a tile picks the display the keyboard shortcuts act on; a drag moves
// the strip, which reports where it was left; the context menu opens the settings or hides
// the strip. It never takes the keyboard focus, so the user's window stays active. Main
// thread, with a QApplication.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/display_palette_layout.h"
#include "desktop/geometry.h"
#include "settings/palette_mode.h"

class QContextMenuEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;

namespace pivora {

class DisplayPalette final : public QWidget {
    Q_OBJECT

public:
    DisplayPalette();

    std::function<void(const std::string& display)> onSelect;  // a tile was clicked
    std::function<void(Point origin)> onMoved;                 // dragged; its top-left corner in root coordinates
    std::function<void()> onOpenSettings;
    std::function<void()> onHide;
    std::function<bool()> isSettingsOpen = [] { return false; };
    // Once, with the native window, before the strip is first shown.
    std::function<void(std::uint32_t window)> beforeFirstShow;
    // The main display's visible frame in root coordinates, none while it is unknown. Qt's
    // own leaves the panels out only with a single screen.
    std::function<std::optional<Rect>()> mainVisibleFrame = [] { return std::nullopt; };

    // Shows the strip at `savedOrigin` (root coordinates of its top-left corner), at the
    // place the user last dragged it to, or 16 points inside the top-right corner of the main
    // display's visible frame (Qt's primary work area while that is unknown); a place off
    // every screen counts as none. Hiding keeps the window for the next showing.
    void apply(PaletteMode mode, std::optional<Point> savedOrigin);
    // New tiles and selection; the strip grows or shrinks from its top-left corner.
    void setContent(std::vector<PaletteItem> items, std::string selected);
    // The screens or their visible frames changed: a strip the user has not placed goes to
    // the default place of now, one the user placed stays unless it is off every screen.
    void followScreens();

    PaletteMode mode() const { return mode_; }
    const std::vector<PaletteItem>& items() const { return items_; }
    const std::string& selected() const { return selected_; }

    // The context menu, built for one opening.
    std::unique_ptr<QMenu> makeContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place();
    // Where the press's strip goes with the pointer at `event`.
    QPoint draggedTo(const QMouseEvent& event) const;

    std::vector<PaletteItem> items_;
    std::string selected_;
    PaletteMode mode_ = PaletteMode::hidden;
    // Where the user put it, saved or dragged, in root coordinates; none: the default place.
    std::optional<Point> userOrigin_;
    bool prepared_ = false;  // beforeFirstShow has run
    // The press: where the pointer and the strip were (Qt global coordinates).
    std::optional<QPointF> downPointer_;
    std::optional<QPoint> downPosition_;
    bool dragging_ = false;
};

}  // namespace pivora

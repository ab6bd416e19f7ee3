// Drawing the slot outlines and keeping one panel per display.
#include "overlay/slot_outline_panels.h"

#include <algorithm>
#include <cstdint>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "overlay/click_through.h"
#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"

namespace pivora {
namespace {

// Outlines the slots of each active display in a window of its own and labels them.
// `SlotOutlinePanels::show` reads the displays, turns the slots into cells in panel coordinates
// and hands them to `SlotOutlineView::present`, which compares them with those it holds before it
// cuts or repaints. `shape` and `paintEvent` build on the same path helpers, so the cut made
// without a compositor fits what is drawn. Panels put away stay in the map with their last cells
// and serve again at the next showing.
constexpr qreal cellInset = 12;
constexpr qreal cornerRadius = 18;
constexpr int labelPointSize = 34;

struct CellLook {
    qreal fillAlpha, strokeAlpha, strokeWidth, labelAlpha;
};
constexpr CellLook normalLook{0.08, 0.35, 2, 0.6};
constexpr CellLook highlightLook{0.28, 0.9, 4, 0.95};

QFont labelFont() {
    QFont font;
    font.setPointSize(labelPointSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF outlineOf(const SlotOutlineView::Cell& cell) {
    // Slots that share an edge get outlines 24 apart; a cell of 800 by 600 is outlined at 776 by
    // 576.
    return cell.rect.adjusted(cellInset, cellInset, -cellInset, -cellInset);
}

QPainterPath roundedPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// The label's path, its measured size centred on the outline.
QPainterPath labelPath(const SlotOutlineView::Cell& cell) {
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QRectF outline = outlineOf(cell);
    // `addText` takes the left end of the baseline, not a top corner. With the centre at y 300, a
    // height of 40 and an ascent of 32, the baseline lies at 312.
    const QPointF baseline(outline.center().x() - metrics.horizontalAdvance(cell.label) / 2,
                           outline.center().y() - metrics.height() / 2 + metrics.ascent());
    QPainterPath path;
    path.addText(baseline, font, cell.label);
    return path;
}

// The path's own fill rule is not passed on. `QRegion` fills odd-even by default, which keeps the
// hole of a ring open; `toPolygon` rounds to whole pixels.
QRegion regionOf(const QPainterPath& path) { return QRegion(path.toFillPolygon().toPolygon()); }

}  // namespace

SlotOutlineView::SlotOutlineView() : QWidget(nullptr, clickThroughFlags) {
    setObjectName("slotOutlineView");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The panels come up during a drag and must not take activation from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void SlotOutlineView::present(const QRect& geometry, std::vector<Cell> cells, const std::optional<SlotKey>& highlight,
                              bool composited) {
    // Worked out before the members are overwritten: afterwards they equal the arguments, and the
    // repaint at the end would never be asked for.
    const bool changed = cells != cells_ || highlight != highlight_ || composited != composited_;
    if (geometry != this->geometry()) setGeometry(geometry);
    // A display of another size has other cells: the cut follows the size too.
    if (changed || !showing_) {
        cells_ = std::move(cells);
        highlight_ = highlight;
        composited_ = composited;
        // A returning panel needs its cut again even with the same cells, since `orderOut` cut it
        // to nothing. `shape` reads the cells and the highlight, so both are assigned first.
        if (composited_) cutToWhole(*this);
        else setMask(shape());
    }
    if (!showing_) {
        showing_ = true;
        showAsDecorativePanel(*this);
    }
    if (changed) update();
}

// The window is cut to nothing instead of hidden with `QWidget::hide`. The cells stay, so
// `present` can still tell whether anything changed.
void SlotOutlineView::orderOut() {
    if (!showing_) return;
    showing_ = false;
    cutToNothing(*this);
}

QRegion SlotOutlineView::shape() const {
    QRegion region;
    for (const Cell& cell : cells_) {
        // An empty highlight_ equals no key, so without a highlight each cell has the normal look.
        const qreal width = highlight_ == cell.key ? highlightLook.strokeWidth : normalLook.strokeWidth;
        const QRectF outline = outlineOf(cell);
        // A pen straddles its path, so the ring runs half the stroke's width to either side: for
        // the highlight's 4, from 2 outside the outline to 2 inside it. The slot's interior stays
        // out of the region, as its fill is not painted without a compositor.
        QPainterPath ring = roundedPath(outline.adjusted(-width / 2, -width / 2, width / 2, width / 2));
        ring.addPath(roundedPath(outline.adjusted(width / 2, width / 2, -width / 2, -width / 2)));
        ring.setFillRule(Qt::OddEvenFill);
        region += regionOf(ring);
        region += regionOf(labelPath(cell));
    }
    return region;
}

void SlotOutlineView::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Cell& cell : cells_) {
        const CellLook& look = highlight_ == cell.key ? highlightLook : normalLook;
        const QPainterPath outline = roundedPath(outlineOf(cell));
        // Nothing blends without a compositor: the shape's pixels are painted solid.
        if (composited_) painter.fillPath(outline, withAlpha(Palette::accent, look.fillAlpha));
        // With both looks solid, the stroke of 4 against 2 still marks the highlighted slot.
        painter.setPen(QPen(withAlpha(Palette::accent, composited_ ? look.strokeAlpha : 1), look.strokeWidth));
        painter.drawPath(outline);
        painter.fillPath(labelPath(cell), withAlpha(Qt::white, composited_ ? look.labelAlpha : 1));
    }
}

SlotOutlinePanels::SlotOutlinePanels(DisplayRegistry& displays, std::function<bool()> composited)
    : displays_(displays), composited_(std::move(composited)) {}

void SlotOutlinePanels::show(const std::optional<SlotKey>& highlight) {
    // Frames, state and compositing are read once per call and shared by the panels of this
    // showing.
    const SlotFrames frames = displays_.slotFrameMap();
    const DisplayRegistry::State state = displays_.state();
    const bool composited = composited_();
    for (const std::string& id : state.activeIDs) {
        const auto visible = state.visibleFrames.find(id);
        const auto kept = panels_.find(id);
        if (visible == state.visibleFrames.end()) {
            // An active display may have no visible frame; a panel it had from before is put away.
            if (kept != panels_.end()) kept->second->orderOut();
            continue;
        }
        // A panel only for a display with somewhere to show it: every entry holds one.
        SlotOutlineView& panel = kept != panels_.end()
                                     ? *kept->second
                                     : *panels_.emplace(id, std::make_unique<SlotOutlineView>()).first->second;
        const QRect geometry = qtGeometry(visible->second);
        std::vector<SlotOutlineView::Cell> cells;
        for (const SlotFrames::Item& item : frames.items) {
            // The frame map holds the slots of all displays together.
            if (item.key.display != id) continue;
            // Slots come in desktop coordinates, but a panel paints from its own corner. With the
            // panel at (1920, 40), a slot at (2880, 40) starts at (960, 0).
            const QRectF rect = QRectF(qtGeometry(item.rect)).translated(-geometry.topLeft());
            cells.push_back(
                {item.key, rect,
                 QString::fromStdString(displays_.slotJaName(id, item.key.slot)) + QStringLiteral("スロット")});
        }
        panel.present(geometry, std::move(cells), highlight, composited);
    }
    // The loop above visits active displays only, so the panel of one switched off since the last
    // showing is put away here.
    for (const auto& [id, panel] : panels_) {
        if (std::find(state.activeIDs.begin(), state.activeIDs.end(), id) == state.activeIDs.end()) panel->orderOut();
    }
}

void SlotOutlinePanels::hide() {
    for (const auto& [id, panel] : panels_) panel->orderOut();
}

const SlotOutlineView* SlotOutlinePanels::panel(const std::string& display) const {
    const auto found = panels_.find(display);
    // The map keeps ownership. No entry is ever erased here, so the pointer holds as long as this
    // object lives.
    return found == panels_.end() ? nullptr : found->second.get();
}

}  // namespace pivora

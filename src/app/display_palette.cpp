// The palette window: its flags, placement, drawing, mouse handling and context menu.
#include "app/display_palette.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"

namespace pivora {
namespace {

QRectF qtRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

std::vector<Rect> rootScreens() {
    std::vector<Rect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(rootGeometry(*screen));
    return screens;
}

// A top-left corner in Qt's coordinates, in root ones.
Point rootOrigin(QPoint position) { return rootGeometry(QRectF(position, QSizeF(1, 1))).origin(); }

}  // namespace

DisplayPalette::DisplayPalette() {
    setObjectName("displayPalette");
    // A managed tool window the window manager keeps above the others: no title bar, never
    // focused (its WM_HINTS input field is false), mapped without activating it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    const Size size = PaletteLayout::stripSize(0);
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
}

void DisplayPalette::apply(PaletteMode mode, std::optional<Point> savedOrigin) {
    mode_ = mode;
    if (mode == PaletteMode::hidden) {
        hide();
        return;
    }
    if (savedOrigin) userOrigin_ = savedOrigin;
    place();
    if (!std::exchange(prepared_, true) && beforeFirstShow) beforeFirstShow(static_cast<std::uint32_t>(winId()));
    show();
    raise();
}

void DisplayPalette::setContent(std::vector<PaletteItem> items, std::string selected) {
    if (items == items_ && selected == selected_) return;
    items_ = std::move(items);
    selected_ = std::move(selected);
    update();
    if (mode_ == PaletteMode::shown) place();
}

void DisplayPalette::followScreens() {
    if (mode_ == PaletteMode::shown) place();
}

// The strip's size is in points and the work area in root pixels: the margins and the size
// are scaled to pixels on the screen where they land.
void DisplayPalette::place() {
    const Size size = PaletteLayout::stripSize(items_.size());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const std::optional<Rect> mainFrame = mainVisibleFrame();
    const Rect workArea = mainFrame ? *mainFrame
                          : primary ? rootGeometry(QRectF(primary->availableGeometry()), *primary)
                                    : Rect{};
    const Point fallback = PaletteLayout::defaultOrigin(size, workArea, scaleAt(workArea.center()));
    const Point wanted = userOrigin_.value_or(fallback);
    const Point chosen =
        PaletteLayout::placeOrigin(wanted, size, rootScreens(), fallback, scaleAt(userOrigin_ ? wanted : fallback));
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    // Without a compositor the transparent corners would show black: the window is cut to
    // its rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    move(qtPoint(chosen));
}

void DisplayPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(withAlpha(Qt::white, 0.12), 1));
    painter.setBrush(withAlpha(Palette::navy, 0.92));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    QFont font = painter.font();
    font.setPixelSize(10);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const PaletteItem& item = items_[i];
        const bool selected = item.id == selected_;
        const QRectF tile = qtRect(PaletteLayout::tileRect(i));

        if (selected) {
            painter.setPen(QPen(Palette::amber, 1.5));
            painter.setBrush(withAlpha(Palette::amber, 0.22));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(Qt::white, 0.06));
        }
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);

        // The display's outline to its proportions, centred in a 20-point band.
        const Size glyph = PaletteLayout::glyphSize(item.size);
        const QRectF outline(tile.center().x() - glyph.width / 2, tile.top() + 6 + (20 - glyph.height) / 2, glyph.width,
                             glyph.height);
        painter.setPen(QPen(selected ? Palette::amber : withAlpha(Qt::white, 0.55), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 2, 2);

        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(withAlpha(Qt::white, selected ? 1.0 : 0.8));
        const QRectF label(tile.left() + 4, tile.top() + 30, tile.width() - 8, 14);
        const QString text = QString::number(item.number) + ' ' + QString::fromStdString(item.name);
        painter.drawText(label, Qt::AlignCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, label.width()));
    }
}

void DisplayPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    downPointer_ = event->globalPosition();
    downPosition_ = pos();
    dragging_ = false;
}

void DisplayPalette::mouseMoveEvent(QMouseEvent* event) {
    if (!downPointer_ || !downPosition_) return;
    const QPointF moved = event->globalPosition() - *downPointer_;
    if (!dragging_ && !PaletteLayout::isDrag({0, 0}, {moved.x(), moved.y()})) return;
    dragging_ = true;
    move(draggedTo(*event));
}

QPoint DisplayPalette::draggedTo(const QMouseEvent& event) const {
    return *downPosition_ + (event.globalPosition() - *downPointer_).toPoint();
}

void DisplayPalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !downPointer_) return;
    const bool dragged = dragging_;
    // pos() trails the window manager's late replies to the earlier steps, and a display
    // change may have re-placed the strip under the drag: the place is where the pointer left it.
    const QPoint droppedAt = draggedTo(*event);
    downPointer_.reset();
    downPosition_.reset();
    dragging_ = false;
    if (dragged) {
        move(droppedAt);
        userOrigin_ = rootOrigin(droppedAt);
        if (onMoved) onMoved(*userOrigin_);
        return;
    }
    const QPointF at = event->position();
    const std::optional<std::size_t> tile = PaletteLayout::tileAt({at.x(), at.y()}, items_.size());
    if (tile && onSelect) onSelect(items_[*tile].id);
}

std::unique_ptr<QMenu> DisplayPalette::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("paletteContextMenu");
    QAction* settings = menu->addAction(QString::fromUtf8("Settingsを開く"));
    // The settings window is already on screen.
    settings->setEnabled(!isSettingsOpen());
    QObject::connect(settings, &QAction::triggered, this, [this] {
        if (onOpenSettings) onOpenSettings();
    });
    QAction* hideItem = menu->addAction(QString::fromUtf8("パレットを隠す"));
    QObject::connect(hideItem, &QAction::triggered, this, [this] {
        if (onHide) onHide();
    });
    return menu;
}

void DisplayPalette::contextMenuEvent(QContextMenuEvent* event) {
    // A pop-up menu grabs the pointer without taking the focus from the active window.
    makeContextMenu()->exec(event->globalPos());
}

}  // namespace pivora

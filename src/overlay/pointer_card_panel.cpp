// Drawing the pointer card and moving it with the pointer.
#include "overlay/pointer_card_panel.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "overlay/click_through.h"
#include "overlay/overlay_geometry.h"
#include "overlay/palette.h"

namespace pivora {
namespace {

// Draws a small card that trails the pointer during a drag and either melts into a drop area or
// vanishes. `show` stores the contents and sets active_, and the first `follow` after it places
// the window and brings it up. The drag ends in `absorb`, which animates a shown card away, or in
// `dismiss`, which removes it at once. Both reach `orderOut`, which puts back the size and opacity
// for the next drag. active_ tells whether moves are still accepted, showing_ whether the window
// is up; during an absorb only showing_ is true.
constexpr int absorbMs = 220;
constexpr qreal cornerRadius = 14;
constexpr qreal margin = 14;  // at the left and right ends, and between the icon and the texts
constexpr qreal lineSpacing = 3;
constexpr qreal statusSpace = 2;  // more above the status line

QFont sized(int pointSize, QFont::Weight weight) {
    QFont f;
    f.setPointSize(pointSize);
    f.setWeight(weight);
    return f;
}

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// A window outline with a title bar, where the application gives no icon.
void paintGenericIcon(QPainter& painter, const QRectF& frame, const QColor& colour) {
    // In the 52-pixel icon frame this leaves a window 44 wide and 36 high, with the line under its
    // title bar 9 below the top.
    const QRectF window = frame.adjusted(4, 8, -4, -8);
    painter.setPen(QPen(colour, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(window, 5, 5);
    painter.drawLine(QPointF(window.left(), window.top() + 9), QPointF(window.right(), window.top() + 9));
}

}  // namespace

PointerCardPanel::PointerCardPanel(DisplayRegistry& displays, std::function<QImage(std::int32_t)> iconOf,
                                   std::function<bool()> composited)
    : QWidget(nullptr, clickThroughFlags),
      displays_(displays),
      iconOf_(std::move(iconOf)),
      composited_(std::move(composited)) {
    setObjectName("pointerCardPanel");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(width, height);
    for (QPropertyAnimation* animation : {&shrink_, &fade_}) {
        animation->setDuration(absorbMs);
        animation->setEasingCurve(QEasingCurve::InQuad);
    }
    // The end of the fade hides the card. The test keeps a card that `show` has meanwhile taken
    // over for a new drag.
    connect(&fade_, &QPropertyAnimation::finished, this, [this] {
        if (!active_) orderOut();
    });
}

// Prepares the card but does not show it, since the position is known only in `follow`. A card
// still fading from the last drag is taken over: its animations stop, it turns opaque again, and
// the next `follow` gives it back its full size.
void PointerCardPanel::show(std::int32_t pid, const std::string& appName, const std::string& title) {
    shrink_.stop();
    fade_.stop();
    icon_ = iconOf_(pid);
    appName_ = QString::fromStdString(appName);
    title_ = QString::fromStdString(title);
    hover_.reset();
    setWindowOpacity(1);
    active_ = true;
    update();
}

void PointerCardPanel::follow(Point pointer, std::optional<SlotID> hover) {
    if (!active_) return;
    // Only a change of slot alters the drawing; a plain move needs no repaint.
    if (hover != hover_) {
        hover_ = hover;
        update();
    }
    // The pointer is converted as a rectangle without size, through the same function as the drop
    // area in `absorb`. A pointer that converts to (500, 300) puts the card's corner at (514,
    // 314).
    const QPoint at = qtGeometry(Rect{pointer.x, pointer.y, 0, 0}).topLeft();
    setGeometry(at.x() + offset, at.y() + offset, width, height);
    if (!showing_) {
        showing_ = true;
        // The mask is made from `rect()`, so the full size must be set before this. Without a
        // compositor the corners outside the rounding cannot blend, so the window itself is cut to
        // the card's shape.
        if (composited_()) cutToWhole(*this);
        else setMask(QRegion(cardShape(QRectF(rect())).toFillPolygon().toPolygon()));
        // Registered, so that a press over it, while it is still shrinking into a drop
        // area, reaches the window beneath.
        showAsDecorativePanel(*this);
    }
}

void PointerCardPanel::absorb(const Rect& target) {
    // Cleared even for a card never shown, and before the animations start: a later `follow` would
    // otherwise move the card against them.
    active_ = false;
    if (!showing_) return;
    const QRect into = qtGeometry(target);
    const QPoint centre = into.center();
    shrink_.setStartValue(geometry());
    // The card ends as a 40 by 10 sliver on the middle of the target: for a centre of (600, 400)
    // it starts at (580, 395).
    shrink_.setEndValue(QRect(centre.x() - 20, centre.y() - 5, 40, 10));
    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    shrink_.start();
    fade_.start();
}

// May also come in the middle of an absorb. The animations stop first, as their next step would
// overwrite the size and opacity that `orderOut` restores.
void PointerCardPanel::dismiss() {
    active_ = false;
    shrink_.stop();
    fade_.stop();
    orderOut();
}

void PointerCardPanel::orderOut() {
    if (showing_) QWidget::hide();
    showing_ = false;
    // An absorb leaves the opacity at 0 and the size at 40 by 10; both are undone while the window
    // is hidden.
    setWindowOpacity(1);
    resize(width, height);
}

QString PointerCardPanel::status() const { return status(displays_.preset(displays_.state().settingsID), hover_); }

QString PointerCardPanel::status(LayoutPreset layout, std::optional<SlotID> hover) {
    const bool leftRight = layout == LayoutPreset::leftRight;
    if (!hover) return leftRight ? QStringLiteral("左または右へドラッグ") : QStringLiteral("登録したい枠へドラッグ");
    // Here 0 is the left slot, and any other value reads as the right one.
    if (leftRight) return hover->rawValue == 0 ? QStringLiteral("← 左枠に登録") : QStringLiteral("右枠に登録 →");
    const auto names = layout.jaNames();
    // A slot the layout has no name for, such as value 4 among four names, gets the same line as
    // no slot at all.
    if (hover->rawValue < 0 || std::size_t(hover->rawValue) >= names.size()) {
        return QStringLiteral("登録したい枠へドラッグ");
    }
    const std::string_view name = names[std::size_t(hover->rawValue)];
    return QString::fromUtf8(name.data(), qsizetype(name.size())) + QStringLiteral("枠に登録");
}

void PointerCardPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the pen's width falls outside the path. The wider pen is 1.5, so an inset of 0.75
    // keeps the whole border inside the window.
    const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPalette colours = palette();
    painter.fillPath(cardShape(card), withAlpha(colours.color(QPalette::Window), 0.97));
    if (hover_) painter.setPen(QPen(withAlpha(Palette::accent, 0.8), 1.5));
    else painter.setPen(QPen(withAlpha(colours.color(QPalette::WindowText), 0.15), 1));
    painter.drawPath(cardShape(card));

    const QRectF iconFrame(margin, (height - iconSide) / 2, iconSide, iconSide);
    if (!icon_.isNull()) painter.drawImage(iconFrame, icon_);
    else paintGenericIcon(painter, iconFrame, colours.color(QPalette::PlaceholderText));

    // The icon spans 14 to 66, so the texts start at 80 and have 226 pixels before the right
    // margin.
    const qreal textLeft = iconFrame.right() + margin;
    const qreal textWidth = width - textLeft - margin;
    struct Line {
        QString text;
        QFont font;
        QColor colour;
        qreal spaceAbove;
    };
    std::vector<Line> lines{{appName_, sized(15, QFont::DemiBold), colours.color(QPalette::WindowText), 0}};
    if (!title_.isEmpty()) {
        lines.push_back({QStringLiteral("「") + title_ + QStringLiteral("」"), sized(12, QFont::Normal),
                         colours.color(QPalette::PlaceholderText), lineSpacing});
    }
    lines.push_back({status(), sized(13, hover_ ? QFont::Bold : QFont::Normal),
                     hover_ ? Palette::accent : colours.color(QPalette::PlaceholderText), lineSpacing + statusSpace});
    // The heights are summed first so that the block can be centred. Lines of 20, 16 and 18 with
    // spaces of 3 and 5 make 62, and the first one starts at 17.
    qreal total = 0;
    for (const Line& line : lines) total += line.spaceAbove + QFontMetricsF(line.font).height();
    qreal y = (height - total) / 2;
    for (const Line& line : lines) {
        const QFontMetricsF metrics(line.font);
        y += line.spaceAbove;
        painter.setFont(line.font);
        painter.setPen(line.colour);
        // The second line is the title only when there is one, otherwise it is the status. Cutting
        // a title in the middle keeps its end and the closing bracket.
        const Qt::TextElideMode elide = &line == &lines[1] && !title_.isEmpty() ? Qt::ElideMiddle : Qt::ElideRight;
        // `drawText` takes the baseline, hence the ascent below the line's top.
        painter.drawText(QPointF(textLeft, y + metrics.ascent()), metrics.elidedText(line.text, elide, textWidth));
        y += metrics.height();
    }
}

}  // namespace pivora

// The layout picker's cells.
#include "settings-window/layout_picker.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include "overlay/palette.h"

namespace pivora {
namespace {

constexpr QSize layoutIconSize{44, 28};

class LayoutCellButton final : public QAbstractButton {
public:
    LayoutCellButton(LayoutPreset preset, bool selected) : preset_(preset), selected_(selected) {
        setObjectName(QString::fromUtf8(preset.rawValue().data(), static_cast<qsizetype>(preset.rawValue().size())));
        setToolTip(QString::fromUtf8(preset.title().data(), static_cast<qsizetype>(preset.title().size())));
        setCheckable(false);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {80, 6 + layoutIconSize.height() + 4 + 14 + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (selected_) painter.fillPath(shape, withAlpha(Palette::accent, 0.18));
        painter.setPen(QPen(selected_ ? Palette::accent : withAlpha(primary, 0.12), 1));
        painter.drawPath(shape);

        const QRectF icon((width() - layoutIconSize.width()) / 2.0, 6, layoutIconSize.width(), layoutIconSize.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected_ ? withAlpha(Palette::accent, 0.55) : withAlpha(primary, 0.18));
        for (const Rect& cell : preset_.frames(
                 {0, 0, static_cast<double>(layoutIconSize.width()), static_cast<double>(layoutIconSize.height())})) {
            painter.drawRoundedRect(
                QRectF(icon.x() + cell.x, icon.y() + cell.y, cell.width, cell.height).adjusted(1, 1, -1, -1), 2, 2);
        }
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(withAlpha(primary, 0.85));
        const QRectF text(0, icon.bottom() + 4, width(), 14);
        painter.drawText(text, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(LayoutPicker::label(preset_), Qt::ElideRight, width() - 4));
    }

private:
    const LayoutPreset preset_;
    const bool selected_;
};

}  // namespace

const std::vector<LayoutPreset>& LayoutPicker::order() {
    static const std::vector<LayoutPreset> cells{
        LayoutPreset::fullScreen,        LayoutPreset::leftRight, LayoutPreset::topBottom,
        LayoutPreset::threeColumns,      LayoutPreset::threeRows, LayoutPreset::leftBigRightSplit,
        LayoutPreset::leftSplitRightBig, LayoutPreset::grid2x2,   LayoutPreset::oneThirdTwoThirds,
        LayoutPreset::twoThirdsOneThird,
    };
    return cells;
}

QString LayoutPicker::label(LayoutPreset preset) {
    return QString::fromUtf8(preset.title().data(), static_cast<qsizetype>(preset.title().size()))
        .replace('+', QString::fromUtf8("＋"));
}

LayoutPicker::LayoutPicker(LayoutPreset selection, std::function<void(LayoutPreset)> choose) : selection_(selection) {
    setObjectName("layoutPicker");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    constexpr int columns = 5;
    for (std::size_t i = 0; i < order().size(); ++i) {
        const LayoutPreset preset = order()[i];
        auto* button = new LayoutCellButton(preset, preset == selection);
        connect(button, &QAbstractButton::clicked, this, [choose, preset] { choose(preset); });
        grid->addWidget(button, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        cells_.push_back(button);
    }
    for (int column = 0; column < columns; ++column) grid->setColumnStretch(column, 1);
}

QWidget* LayoutPicker::cell(LayoutPreset preset) const {
    for (std::size_t i = 0; i < order().size(); ++i) {
        if (order()[i] == preset) return cells_[i];
    }
    return nullptr;
}

}  // namespace pivora
